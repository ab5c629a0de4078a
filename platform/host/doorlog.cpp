// Writing DOOR_LOG's lines, each under the file's lock so nodes may share it.
#include "platform/host/doorlog.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/dos/doserror.h"
#include "platform/dos/program.h"
#include "platform/host/doorlog_state.h"
#include "platform/host/locale_text.h"
#include "platform/host/warning.h"
#include "platform/pc/machine_state.h"

namespace platform {
namespace {

constexpr std::string_view kSyslog = "syslog";

DoorLogState& State() { return MachineState<DoorLogState>(); }

// Looked up once, and a relative name made absolute then, so a later change
// of directory (the sysop's shell) does not move the log.
const std::string& Target() {
  if (State().looked_up) return State().target;
  State().looked_up = true;
  const char* setting = std::getenv("DOOR_LOG");
  State().target = setting != nullptr ? setting : "";
  if (!State().target.empty() && State().target != kSyslog && State().target.front() != '/') {
    char here[4096];
    if (getcwd(here, sizeof here) != nullptr) State().target = std::string(here) + "/" + State().target;
  }
  return State().target;
}

std::string Stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
  return text;
}

void WriteWhole(int fd, const std::string& line) {
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

// Never through a symbolic link at the name (another user of a shared
// directory could aim the lines at a file of the door's user), and never
// blocking on a FIFO. A new log gets 0666 less the sysop's umask, so nodes
// running as different users of one group can share it when the umask lets
// the group write.
int OpenLog(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void AppendToFile(const std::string& path, const std::string& text) {
  const int fd = OpenLog(path);
  if (fd < 0) return;
  while (::flock(fd, LOCK_EX) < 0 && errno == EINTR) {
  }
  WriteWhole(fd, Stamp() + " " + program_invocation_short_name + "[" + std::to_string(getpid()) + "] " + text + "\n");
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

void Write(std::string_view cp437, int priority) {
  const std::string& target = Target();
  if (target.empty()) return;
  const std::string text = Cp437ToUtf8Line(cp437);
  if (target == kSyslog) {
    openlog(program_invocation_short_name, LOG_PID, LOG_USER);
    syslog(priority, "%s", text.c_str());
    return;
  }
  AppendToFile(target, text);
}

}  // namespace

void DoorLogLine(std::string_view text) { Write(text, LOG_INFO); }

void DoorLogFailure(std::string_view text) { Write("failure: " + std::string(text), LOG_ERR); }

// The log is tried once at the start, so that a log the door cannot write is
// said once, on standard error, rather than dropped line by line unseen.
void DoorLogSessionStarted() {
  State().session_started = true;
  const std::string& target = Target();
  if (target.empty() || target == kSyslog) return;
  const int fd = OpenLog(target);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  const int error = errno;
  const std::string shown = "DOOR_LOG " + target;
  if (error == ELOOP) {
    WarnOnStandardError(shown + " is a symbolic link, not followed: nothing is logged");
  } else {
    WarnOnStandardError(shown + " cannot be written (" + HostErrorText(error) + "): nothing is logged");
  }
  State().target.clear();
}

std::string DoorLogProblem() {
  const std::string& target = Target();
  if (target.empty() || target == kSyslog) return {};
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return target + " is a symbolic link, which the door does not follow";
    if (::access(target.c_str(), W_OK) != 0) return target + " cannot be written (" + HostErrorText(errno) + ")";
    return {};
  }
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == 0 ? "/" : target.substr(0, slash);
  if (::access(directory.c_str(), W_OK | X_OK) != 0) {
    return target + " cannot be created (" + directory + ": " + HostErrorText(errno) + ")";
  }
  return {};
}

void DoorLogEnd(int exit_code) {
  if (!State().session_started) return;
  State().session_started = false;  // one end line, whatever ends the program after it
  const std::string how = EndReason().empty() ? "session over" : EndReason();
  DoorLogLine("end: " + how + ", exit code " + std::to_string(exit_code));
}

}  // namespace platform
