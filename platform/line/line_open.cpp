// Turning a DOOR_COMn setting into the line behind that COM port.
#include "platform/line/line_open.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/dos/doserror.h"
#include "platform/line/line_charset.h"
#include "platform/line/line_fd.h"
#include "platform/line/line_kinds.h"
#include "platform/line/line_lock.h"
#include "platform/line/line_none.h"
#include "platform/line/line_open_state.h"
#include "platform/line/line_socket.h"
#include "platform/line/line_telnet.h"
#include "platform/line/line_tty.h"
#include "platform/pc/machine_state.h"

namespace platform {

namespace {

constexpr std::string_view kDoor32 = "door32";

LineOpenState& State() { return MachineState<LineOpenState>(); }

std::optional<int> ParseFd(std::string_view text) {
  int fd = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  if (error != std::errc() || end != text.data() + text.size() || fd < 0) return std::nullopt;
  return fd;
}

// HOST:PORT, the port after the last colon (so an IPv6 host keeps its own).
constexpr unsigned long kHighestPort = 65535;

bool SplitHostPort(std::string_view text, std::string& host, std::string& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) return false;
  host = std::string(text.substr(0, colon));
  port = std::string(text.substr(colon + 1));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return true;
}

constexpr const char* kNotALine = "not a serial device, pty or socket";

// What makes a descriptor that carries both ways no caller's line, or "".
// A file or a FIFO would hand the door its own screens back as keys, a
// device such as /dev/zero endless NULs, /dev/null an end at once.
std::string WhyNotALine(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return HostErrorText(errno);
  if (S_ISREG(st.st_mode)) return "a regular file, not a serial device, pty or socket";
  if (S_ISFIFO(st.st_mode)) return "a FIFO, which carries one direction only";
  if (S_ISCHR(st.st_mode) && !isatty(fd)) return "a device that is not a terminal (a serial device or pty)";
  if (!S_ISCHR(st.st_mode) && !S_ISSOCK(st.st_mode)) return kNotALine;
  return {};
}

std::unique_ptr<LineBackend> OpenFdLine(std::string_view numbers, std::string& error) {
  const size_t comma = numbers.find(',');
  const auto read_fd = ParseFd(numbers.substr(0, comma));
  const auto write_fd = comma == std::string_view::npos ? read_fd : ParseFd(numbers.substr(comma + 1));
  if (!read_fd || !write_fd) {
    error = "not a descriptor number";
    return nullptr;
  }
  if (fcntl(*read_fd, F_GETFD) < 0 || fcntl(*write_fd, F_GETFD) < 0) {
    error = HostErrorText(errno);
    return nullptr;
  }
  // One descriptor both ways must be a line; a pair may be two pipes.
  if (*read_fd == *write_fd) {
    error = WhyNotALine(*read_fd);
    if (!error.empty()) return nullptr;
  }
  if (IsSocket(*read_fd)) ConfigureCallerSocket(*read_fd);
  // A handed-down serial device keeps its modem lines and its termios set-up,
  // and the lock of the BBS that opened it.
  if (*read_fd == *write_fd && isatty(*read_fd)) return std::make_unique<TtyLine>(*read_fd);
  return std::make_unique<FdLine>(*read_fd, *write_fd);
}

std::unique_ptr<LineBackend> OpenSocketLine(std::string_view where, bool listen, std::string& error) {
  std::string host, port;
  if (!SplitHostPort(where, host, port)) {
    error = "expected HOST:PORT";
    return nullptr;
  }
  // getaddrinfo takes 99999 as 99999 - 65536: the door would wait on, or
  // call, a port nobody named.
  if (port.find_first_not_of("0123456789") == std::string::npos &&
      (port.size() > 5 || std::stoul(port) > kHighestPort)) {
    error = "port " + port + " out of range (at most 65535)";
    return nullptr;
  }
  const auto waiting = [where] {
    if (State().reports.waiting_for_caller != nullptr) State().reports.waiting_for_caller(where);
  };
  const int fd = listen ? WaitForOneCaller(host, port, error, waiting) : ConnectToCaller(host, port, error);
  if (fd < 0) return nullptr;
  return std::make_unique<FdLine>(fd, fd);
}

std::unique_ptr<LineBackend> OpenUnixSocketLine(const std::string& path, std::string& error) {
  const int fd = ConnectToUnixSocket(path, error);
  if (fd < 0) return nullptr;
  return std::make_unique<FdLine>(fd, fd);
}

// A device named by its path is the door's alone while it runs: a live
// holder of its lock file is named, a lock left by a process that has ended
// is taken over, and the device is opened exclusively. A lock held by a
// process the door runs under is its BBS lending the line: used as it is.
std::unique_ptr<DeviceLock> LockDevice(const std::string& path, bool& lent, std::string& error, std::string& note) {
  DeviceLock::Outcome outcome{};
  pid_t holder = 0;
  std::string why;
  std::unique_ptr<DeviceLock> lock = DeviceLock::Take(path, outcome, holder, why);
  lent = outcome == DeviceLock::Outcome::kLent;
  if (outcome == DeviceLock::Outcome::kInUse) {
    error = "in use by process " + std::to_string(holder) + " (" + why + ")";
  } else if (outcome == DeviceLock::Outcome::kUnusable) {
    error = why + ": remove it if no program has the line";
  } else if (outcome == DeviceLock::Outcome::kNoLockDir) {
    note = "no lock file for " + path + " (" + why + "): other programs see the line in use only while it is open";
  }
  return lock;
}

// A path that names a socket is a host listening there, never a device.
std::unique_ptr<LineBackend> OpenDevice(const std::string& path, std::string& error, std::string& note) {
  if (NamesUnixSocket(path)) return OpenUnixSocketLine(path, error);
  struct stat named {};
  bool lent = false;
  std::unique_ptr<DeviceLock> lock;
  if (stat(path.c_str(), &named) == 0 && S_ISCHR(named.st_mode)) {
    lock = LockDevice(path, lent, error, note);
    if (!error.empty()) return nullptr;
  }
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno == EBUSY ? "in use: another program has the device open exclusively" : HostErrorText(errno);
    return nullptr;
  }
  error = WhyNotALine(fd);
  if (!error.empty() || !isatty(fd)) {
    if (error.empty()) error = kNotALine;
    close(fd);
    return nullptr;
  }
  if (lent) return std::make_unique<TtyLine>(fd);
  return std::make_unique<TtyLine>(fd, std::move(lock));
}

std::unique_ptr<LineBackend> OpenRawLine(std::string_view setting, std::string& error, std::string& note) {
  if (setting.starts_with("fd:")) return OpenFdLine(setting.substr(3), error);
  if (setting == "stdio") return std::make_unique<FdLine>(STDIN_FILENO, STDOUT_FILENO, true);
  if (setting.starts_with("tcp:")) return OpenSocketLine(setting.substr(4), false, error);
  if (setting.starts_with("listen:")) return OpenSocketLine(setting.substr(7), true, error);
  if (setting.starts_with("unix:")) return OpenUnixSocketLine(std::string(setting.substr(5)), error);
  if (setting == kDoor32) {
    error = "no handle was passed by the BBS";
    return nullptr;
  }
  if (setting.empty()) {
    error = "no line named";
    return nullptr;
  }
  // No kind of line and nothing of that name here: a misspelt kind (tpc:).
  if (setting.find('/') == std::string_view::npos && access(std::string(setting).c_str(), F_OK) != 0) {
    error = "no such kind of line or device (" + std::string(kLineKindsList) + ")";
    return nullptr;
  }
  return OpenDevice(std::string(setting), error, note);
}

// A caller's line on the program's own standard descriptors would be the
// sysop's console and the shell's too.
bool UsesStandardFds(std::string_view setting) {
  constexpr std::string_view kFd = "fd:";
  setting = SplitLayers(setting).line;
  if (setting == "stdio") return true;
  if (!setting.starts_with(kFd)) return false;
  setting.remove_prefix(kFd.size());
  for (std::string_view::size_type start = 0; start <= setting.size();) {
    const auto end = std::min(setting.find(',', start), setting.size());
    const std::string_view number = setting.substr(start, end - start);
    if (number == "0" || number == "1" || number == "2") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool AnyComLineOnStandardFds() {
  for (int com = 1; com <= 4; ++com) {
    if (UsesStandardFds(ComLineSetting(com))) return true;
  }
  return false;
}

void SetComLineOverride(int com, const std::string& setting) {
  if (com >= 1 && com <= 4) State().overrides[static_cast<size_t>(com - 1)] = setting;
  // The console started before the BBS's handle was known.
  if (AnyComLineOnStandardFds() && State().reports.on_standard_fds != nullptr) State().reports.on_standard_fds();
}

void SetLineReports(const LineReports& reports) { State().reports = reports; }

std::string ComLineSetting(int com) {
  const std::string name = "DOOR_COM" + std::to_string(com);
  const char* configured = std::getenv(name.c_str());
  std::string env = configured != nullptr ? configured : "";
  const std::string& handed = State().overrides[static_cast<size_t>(com - 1)];
  if (!handed.empty()) {
    // The BBS's own handle wins; the telnet and charset layers are never
    // guessed, only asked for (telnet:door32, utf8:door32).
    const LineLayers layers = SplitLayers(env);
    return layers.line == kDoor32 ? std::string(layers.prefixes) + handed : handed;
  }
  // No device is guessed: behind a BBS the door's terminal is the caller's,
  // and a modem's line is named like any other (DOOR_COM1=/dev/ttyS0).
  return env;
}

std::string ComLineOpenError(int com) {
  if (com < 1 || com > 4) return {};
  return State().open_errors[static_cast<size_t>(com - 1)];
}

std::unique_ptr<LineBackend> OpenComLine(int com) {
  const std::string setting = ComLineSetting(com);
  const LineLayers layers = SplitLayers(setting);
  std::string error, note;
  std::unique_ptr<LineBackend> line = OpenRawLine(layers.line, error, note);
  State().open_errors[static_cast<size_t>(com - 1)] = line ? "" : error;
  if (line && !note.empty() && State().reports.note != nullptr) {
    State().reports.note("line COM" + std::to_string(com) + ": " + note);
  }
  if (!line) return std::make_unique<NoLine>();
  // Whatever the order of the prefixes, the charset sits above the telnet
  // layer: telnet commands are never characters.
  if (layers.telnet) line = std::make_unique<TelnetLine>(std::move(line));
  if (layers.charset == Charset::kUtf8) return std::make_unique<Utf8Line>(std::move(line));
  if (layers.charset == Charset::kAuto) return OpenAutoCharsetLine(std::move(line));
  return line;
}

}  // namespace platform
