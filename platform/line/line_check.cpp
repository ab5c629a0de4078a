// DOOR_COMn settings checked by their form and by what is at a device's path.
#include "platform/line/line_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos/doserror.h"
#include "platform/line/line_kinds.h"

namespace platform {
namespace {

constexpr unsigned long kHighestPort = 65535;

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string DescriptorsProblem(std::string_view numbers) {
  const std::size_t comma = numbers.find(',');
  const bool good =
      AllDigits(numbers.substr(0, comma)) && (comma == std::string_view::npos || AllDigits(numbers.substr(comma + 1)));
  return good ? std::string() : "fd: takes a descriptor number, or two as R,W";
}

// A service name is left to the resolver; a number must be a port.
std::string HostPortProblem(std::string_view where) {
  const std::size_t colon = where.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == where.size()) return "expected HOST:PORT";
  const std::string_view port = where.substr(colon + 1);
  if (AllDigits(port) && (port.size() > 5 || std::stoul(std::string(port)) > kHighestPort)) {
    return "port " + std::string(port) + " out of range (at most 65535)";
  }
  return {};
}

// What is at a device's path; a host's socket may come and go with its calls.
std::string DeviceProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return path + ": " + HostErrorText(errno);
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return {};
  return path + " is not a device, socket or FIFO";
}

}  // namespace

std::string ComLineSettingProblem(std::string_view setting, bool door32_handle_possible) {
  const std::string_view line = SplitLayers(setting).line;
  if (line.empty()) return "no line after the prefixes";
  if (line == "stdio") return {};
  if (line.starts_with("fd:")) return DescriptorsProblem(line.substr(3));
  if (line.starts_with("tcp:")) return HostPortProblem(line.substr(4));
  if (line.starts_with("listen:")) return HostPortProblem(line.substr(7));
  if (line.starts_with("unix:")) return line.size() == 5 ? "unix: takes the path of the host's socket" : "";
  if (line == "door32") {
    return door32_handle_possible ? "" : "door32 takes the handle of a DOOR32.SYS, and line 1 names another type";
  }
  // As the opener takes it: a name with no slash is a device only where it is there.
  if (line.find('/') == std::string_view::npos && ::access(std::string(line).c_str(), F_OK) != 0) {
    return "no such kind of line or device (" + std::string(kLineKindsList) + ")";
  }
  return DeviceProblem(std::string(line));
}

}  // namespace platform
