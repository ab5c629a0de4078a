// DOS names on the host disk. "X:" is the host directory in DOOR_DRIVE_X;
// a name without a drive, or on the current drive, starts at the host's
// current directory. When the current directory lies outside the current
// drive's mapping (or the drive has none) a leading backslash means the
// host root, so host paths handed back by CurrentDirectory work as names.
#include "platform/dos/dosnames.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/dos/doserror.h"
#include "platform/dos/dosnames_state.h"
#include "platform/pc/machine_state.h"

namespace platform {
namespace {

constexpr int kDriveCount = kDosDriveCount;
constexpr int kDefaultDrive = 2;  // C:

DosNamesState& State() { return MachineState<DosNamesState>(); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

std::optional<std::string> DriveRoot(int drive) {
  if (drive < 0 || drive >= kDriveCount) return std::nullopt;
  const std::string variable = std::string("DOOR_DRIVE_") + static_cast<char>('A' + drive);
  const char* root = std::getenv(variable.c_str());
  if (root == nullptr || *root == '\0') return std::nullopt;
  std::string path(root);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string HostCwd() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// The part of path below root, "" for root itself; nullopt when path is outside it.
std::optional<std::string> BelowRoot(const std::string& path, const std::string& root) {
  if (root == "/") return path.substr(1);
  if (path == root) return std::string();
  if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') {
    return path.substr(root.size() + 1);
  }
  return std::nullopt;
}

int DriveHoldingCwd() {
  const std::string cwd = HostCwd();
  int best = -1;
  std::size_t best_length = 0;
  for (int drive = 0; drive < kDriveCount; ++drive) {
    const auto root = DriveRoot(drive);
    if (root && BelowRoot(cwd, *root) && root->size() >= best_length) {
      best = drive;
      best_length = root->size();
    }
  }
  return best < 0 ? kDefaultDrive : best;
}

// The current drive's root when the host directory lies inside it.
std::optional<std::string> CurrentRootHoldingCwd() {
  auto root = DriveRoot(CurrentDrive());
  if (root && BelowRoot(HostCwd(), *root)) return root;
  return std::nullopt;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The entry of dir whose name equals name but for letter case; the first in
// byte order when several do, so the choice does not depend on the disk.
std::optional<std::string> MatchIgnoringCase(const std::string& dir, const std::string& name, bool want_dir) {
  DIR* stream = opendir(dir.empty() ? "." : dir.c_str());
  if (stream == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(stream)) {
    const std::string candidate(entry->d_name);
    if (!SameIgnoringCase(candidate, name)) continue;
    if (want_dir && !IsDirectory(Join(dir, candidate))) continue;
    if (!best || candidate < *best) best = candidate;
  }
  closedir(stream);
  return best;
}

struct ParsedName {
  int error = 0;
  int drive = -1;    // -1: no drive letter given
  std::string base;  // host directory the components start from ("" = the current one)
  // How many levels ".." may climb above base before it reaches the drive's
  // root, where it stays, as on DOS; nullopt for a host path, which has no drive.
  std::optional<std::size_t> levels_above_root;
  std::vector<std::string> components;
};

std::vector<std::string> SplitComponents(std::string_view rest) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : rest) {
    if (IsSeparator(c)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

bool HasDriveLetter(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' && AsciiUpper(name[0]) >= 'A' && AsciiUpper(name[0]) <= 'Z';
}

// Where "X:NAME" starts: the host directory when X is the current drive and
// the host directory lies on it, else the drive's remembered directory or root.
std::string DriveDirectory(int drive, const std::string& root) {
  if (drive == CurrentDrive() && CurrentRootHoldingCwd()) return {};
  const std::string& remembered = State().remembered_dirs[static_cast<std::size_t>(drive)];
  return remembered.empty() ? root : remembered;
}

// The number of directories between root and path (0 when path is not below it).
std::size_t LevelsBelow(std::string_view path, std::string_view root) {
  if (root != "/") {
    if (path.size() <= root.size() || path.substr(0, root.size()) != root || path[root.size()] != '/') return 0;
    path.remove_prefix(root.size());
  }
  std::size_t levels = 0;
  char previous = '/';
  for (char c : path) {
    if (c != '/' && previous == '/') ++levels;
    previous = c;
  }
  return levels;
}

ParsedName Parse(std::string_view dos_name) {
  ParsedName parsed;
  // A DOS name ends at its first NUL, as an ASCIIZ string does; kept, the NUL
  // would cut the host path short where the kernel reads it ("..\0x" is "..").
  std::string_view rest = dos_name.substr(0, dos_name.find('\0'));
  if (HasDriveLetter(rest)) {
    parsed.drive = AsciiUpper(rest[0]) - 'A';
    rest.remove_prefix(2);
  }
  const bool rooted = !rest.empty() && IsSeparator(rest.front());
  parsed.components = SplitComponents(rest);
  if (parsed.drive >= 0) {
    const auto root = DriveRoot(parsed.drive);
    if (!root) {
      parsed.error = kDosPathNotFound;
      return parsed;
    }
    parsed.base = rooted ? *root : DriveDirectory(parsed.drive, *root);
    parsed.levels_above_root = LevelsBelow(parsed.base.empty() ? HostCwd() : parsed.base, *root);
  } else if (rooted && rest.front() == '/') {
    // A BBS starts doors with absolute host paths: a leading slash without a
    // drive letter is the host's root whatever drives are mapped.
    parsed.base.assign(1, '/');  // (not = "/": a false -Wrestrict from GCC 12)
  } else if (rooted) {
    parsed.base = CurrentRootHoldingCwd().value_or("/");
    parsed.levels_above_root = 0;
  } else if (const auto root = CurrentRootHoldingCwd()) {
    parsed.levels_above_root = LevelsBelow(HostCwd(), *root);
  }
  return parsed;
}

ResolvedPath ResolveParsed(const ParsedName& parsed) {
  if (parsed.error != 0) return {parsed.error, {}};
  std::string path = parsed.base;
  std::vector<std::size_t> depth_marks;  // lengths of path before each descent, for ".."
  std::optional<std::size_t> levels_above_root = parsed.levels_above_root;
  for (std::size_t i = 0; i < parsed.components.size(); ++i) {
    const std::string& part = parsed.components[i];
    const bool last = i + 1 == parsed.components.size();
    if (part == ".") continue;
    if (part == "..") {
      if (!depth_marks.empty()) {
        path.resize(depth_marks.back());
        depth_marks.pop_back();
      } else if (!levels_above_root || *levels_above_root > 0) {
        path = Join(path, "..");
        if (levels_above_root) --*levels_above_root;
      }
      continue;  // above a drive's root is its root, as on DOS
    }
    std::string found = part;
    const std::string exact = Join(path, part);
    if (last ? !Exists(exact) : !IsDirectory(exact)) {
      const auto match = MatchIgnoringCase(path, part, !last);
      if (match) {
        found = *match;
      } else if (!last) {
        return {kDosPathNotFound, {}};
      }
    }
    depth_marks.push_back(path.size());
    path = Join(path, found);
  }
  return {kDosOk, path.empty() ? std::string(".") : path};
}

std::string Absolute(const std::string& host_path) {
  return !host_path.empty() && host_path.front() == '/' ? host_path : Join(HostCwd(), host_path);
}

}  // namespace

ResolvedPath ResolveDosPath(std::string_view dos_name) {
  if (dos_name.empty()) return {kDosOk, {}};  // opens nothing: file not found
  return ResolveParsed(Parse(dos_name));
}

bool IsHostPathForm(std::string_view name) {
  return !HasDriveLetter(name) && name.find('/') != std::string_view::npos && name.find('\\') == std::string_view::npos;
}

int CurrentDrive() {
  if (State().selected < 0) State().selected = DriveHoldingCwd();
  return State().selected;
}

void SelectDrive(int drive) {
  const int current = CurrentDrive();
  const auto root = DriveRoot(drive);
  if (!root || drive == current) return;  // DOS ignores a drive that is not there
  State().remembered_dirs[static_cast<std::size_t>(current)] = HostCwd();
  std::string& target = State().remembered_dirs[static_cast<std::size_t>(drive)];
  if (chdir(target.empty() ? root->c_str() : target.c_str()) != 0) return;
  target.clear();
  State().selected = drive;
}

std::string CurrentDirectory() {
  std::string cwd = HostCwd();
  const int drive = CurrentDrive();
  const auto root = DriveRoot(drive);
  const auto below = root ? BelowRoot(cwd, *root) : std::nullopt;
  if (!below) return cwd;
  std::string dos = std::string(1, static_cast<char>('A' + drive)) + ":\\" + *below;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

int ChangeDirectory(std::string_view dos_path) {
  const ParsedName parsed = Parse(dos_path);
  const ResolvedPath resolved = ResolveParsed(parsed);
  if (resolved.error != 0) return resolved.error;
  if (dos_path.empty() || !IsDirectory(resolved.host_path)) return kDosPathNotFound;
  if (parsed.drive >= 0 && parsed.drive != CurrentDrive()) {
    State().remembered_dirs[static_cast<std::size_t>(parsed.drive)] = Absolute(resolved.host_path);
    return kDosOk;
  }
  if (chdir(resolved.host_path.c_str()) != 0) {
    return errno == EACCES ? kDosAccessDenied : kDosPathNotFound;
  }
  return kDosOk;
}

}  // namespace platform
