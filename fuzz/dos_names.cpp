// DOS name resolution with drive C mapped and the current directory C:\SUB:
// whatever the name, a DOS form never leads outside the drive's root. (A name
// that begins with '/' is a host path and is not held to the drive.)
#include <sys/stat.h>

#include <filesystem>

#include "fuzz_support.h"
#include "platform/dos/dosnames.h"

namespace {

const std::string& DriveRoot() {
  static const std::string root = [] {
    const std::string dir = fuzz::ScratchDir() + "/drive_c";
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/sub").c_str(), 0755);
    mkdir((dir + "/sub/deeper").c_str(), 0755);
    mkdir((dir + "/Other").c_str(), 0755);
    fuzz::WriteScratchFile("drive_c/sub/door.sys", "x");
    setenv("DOOR_DRIVE_C", dir.c_str(), 1);
    return dir;
  }();
  return root;
}

bool InsideRoot(std::string host_path) {
  host_path = host_path.substr(0, host_path.find('\0'));  // what the kernel would see
  std::filesystem::path path(host_path);
  if (path.is_relative()) path = std::filesystem::path(DriveRoot() + "/sub") / path;
  const std::string normal = path.lexically_normal().string();
  return normal == DriveRoot() || normal.rfind(DriveRoot() + "/", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = DriveRoot();
  if (chdir((root + "/sub").c_str()) != 0) std::abort();
  fuzz::ResetVirtualPc();
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const platform::ResolvedPath resolved = platform::ResolveDosPath(name);
  if (resolved.error != 0 || resolved.host_path.empty()) return 0;
  const bool host_form = name.front() == '/';
  if (!host_form) FUZZ_CHECK(InsideRoot(resolved.host_path));
  return 0;
}
