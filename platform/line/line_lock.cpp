// Taking, checking and giving back a serial device's UUCP lock file.
#include "platform/line/line_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>

#include "platform/dos/doserror.h"
#include "platform/dos/program.h"

namespace platform {

namespace {

constexpr std::string_view kLockPrefix = "LCK..";
constexpr std::string_view kDevicePrefix = "/dev/";
constexpr int kPidWidth = 10;           // HDB: ten digits, right-aligned in spaces
constexpr size_t kMostLockBytes = 128;  // a process id, maybe the holder's name on a second line
constexpr int kTakeAttempts = 3;        // a lock that comes back between our reads is someone's
constexpr int kMostAncestors = 64;

// The first number in the file, after any blanks: HDB's ASCII process id.
pid_t ParsePid(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return 0;
  long pid = 0;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), pid);
  if (error != std::errc() || pid <= 0 || pid > INT_MAX) return 0;
  const std::string_view rest = text.substr(static_cast<size_t>(end - text.data()));
  if (!rest.empty() && rest.front() != '\n' && rest.front() != ' ') return 0;
  return static_cast<pid_t>(pid);
}

// Alive when a signal could be sent: EPERM is a process of another user.
bool ProcessAlive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

pid_t ParentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // "PID (COMMAND) STATE PPID ...": the command may hold blanks and parentheses.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  char state = 0;
  long parent = 0;
  if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) != 2) return 0;
  return static_cast<pid_t>(parent);
}

// The BBS (or mgetty's login) that started the door and holds the line's lock.
bool IsAncestor(pid_t pid) {
  pid_t at = getppid();
  for (int step = 0; step < kMostAncestors && at > 1; ++step) {
    if (at == pid) return true;
    at = ParentOf(at);
  }
  return false;
}

enum class Read { kNone, kPid, kUnusable };

Read ReadLock(int dir_fd, const std::string& name, pid_t& pid, std::string& error) {
  const int fd = openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Read::kNone;
    error = errno == ELOOP ? "a symbolic link, not followed" : HostErrorText(errno);
    return Read::kUnusable;
  }
  char bytes[kMostLockBytes];
  const ssize_t got = read(fd, bytes, sizeof bytes);
  close(fd);
  pid = got > 0 ? ParsePid(std::string_view(bytes, static_cast<size_t>(got))) : 0;
  if (pid != 0) return Read::kPid;
  error = "holds no process id";
  return Read::kUnusable;
}

// Written aside under a name nobody can guess, then linked at the lock's
// name: link() fails on anything already there, a link included.
bool CreateLock(const std::string& dir, int dir_fd, const std::string& name, bool& exists, std::string& error) {
  exists = false;
  std::string aside = dir + "/LTMP.XXXXXX";
  const int fd = mkstemp(aside.data());
  if (fd < 0) {
    error = dir + ": " + HostErrorText(errno);
    return false;
  }
  const std::string text = LockFileText(getpid());
  const bool written =
      fchmod(fd, 0644) == 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const int write_error = errno;
  close(fd);
  const bool linked = written && linkat(AT_FDCWD, aside.c_str(), dir_fd, name.c_str(), 0) == 0;
  const int link_error = errno;
  unlink(aside.c_str());
  if (linked) return true;
  exists = written && link_error == EEXIST;
  error = dir + ": " + HostErrorText(written ? link_error : write_error);
  return false;
}

}  // namespace

std::string LockDirectory() {
  const char* value = std::getenv(std::string(kLockDirectoryVariable).c_str());
  if (value == nullptr || *value == '\0') return std::string(kDefaultLockDirectory);
  return value;
}

std::string LockFileName(std::string_view device_path) {
  if (device_path.starts_with(kDevicePrefix)) {
    device_path.remove_prefix(kDevicePrefix.size());
  } else {
    while (device_path.starts_with('/')) device_path.remove_prefix(1);
  }
  std::string name(kLockPrefix);
  for (char c : device_path) name.push_back(c == '/' ? '_' : c);
  return name;
}

std::string LockFileText(pid_t pid) {
  std::string digits = std::to_string(pid);
  if (digits.size() < static_cast<size_t>(kPidWidth)) digits.insert(0, kPidWidth - digits.size(), ' ');
  return digits + "\n";
}

std::unique_ptr<DeviceLock> DeviceLock::Take(const std::string& device_path, Outcome& outcome, pid_t& holder,
                                             std::string& error) {
  holder = 0;
  char resolved[PATH_MAX];
  const std::string device = realpath(device_path.c_str(), resolved) != nullptr ? resolved : device_path;
  const std::string dir = LockDirectory();
  const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    outcome = Outcome::kNoLockDir;
    error = dir + ": " + HostErrorText(errno);
    return nullptr;
  }
  // Two doors taking over one stale lock at once would each remove the
  // other's new one: between doors the directory's flock takes turns.
  flock(dir_fd, LOCK_EX);
  const std::string name = LockFileName(device);
  outcome = TakeIn(dir, dir_fd, name, holder, error);
  close(dir_fd);  // and the flock with it
  if (outcome != Outcome::kTaken) return nullptr;
  return std::unique_ptr<DeviceLock>(new DeviceLock(dir + "/" + name));
}

DeviceLock::Outcome DeviceLock::TakeIn(const std::string& dir, int dir_fd, const std::string& name, pid_t& holder,
                                       std::string& error) {
  const std::string lock_file = "lock file " + dir + "/" + name;
  std::string why;
  for (int attempt = 0; attempt < kTakeAttempts; ++attempt) {
    pid_t pid = 0;
    const Read found = ReadLock(dir_fd, name, pid, why);
    if (found == Read::kUnusable) {
      error = lock_file;
      error.append(" ").append(why);
      return Outcome::kUnusable;
    }
    if (found == Read::kPid && pid != getpid()) {
      if (IsAncestor(pid)) return Outcome::kLent;
      if (ProcessAlive(pid)) {
        holder = pid;
        error = lock_file;
        return Outcome::kInUse;
      }
    }
    // None, or left by a process that has ended (our own id: a process
    // before us that had it).
    // In a sticky directory such as /run/lock another user's is not ours to remove.
    if (found == Read::kPid && unlinkat(dir_fd, name.c_str(), 0) != 0 && errno != ENOENT) {
      error = lock_file;
      error.append(" of process ").append(std::to_string(pid)).append(", which has ended, cannot be removed (");
      error.append(HostErrorText(errno)).append(")");
      return Outcome::kUnusable;
    }
    bool exists = false;
    if (CreateLock(dir, dir_fd, name, exists, error)) return Outcome::kTaken;
    if (!exists) return Outcome::kNoLockDir;
  }
  error = lock_file + " comes back each time it is taken over";
  return Outcome::kUnusable;
}

DeviceLock::DeviceLock(std::string path) : path_(std::move(path)) { RemoveAtEnd(path_); }

DeviceLock::~DeviceLock() {
  LetGoAtEnd(path_);
  // Only while it is still ours.
  std::ifstream file(path_);
  std::string text;
  std::getline(file, text);
  if (ParsePid(text) == getpid()) unlink(path_.c_str());
}

}  // namespace platform
