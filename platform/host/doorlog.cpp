#include "platform/host/doorlog.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/host/locale_text.h"

namespace platform {
namespace {

constexpr std::string_view kSyslog = "syslog";

struct DoorLogState {
  bool looked_up = false;
  std::string target;  // a file's absolute path, "syslog", or "" for no log
  bool session_started = false;
  std::string end_reason;
};
DoorLogState Log;

// Looked up once, and a relative name made absolute then, so a later change
// of directory (the sysop's shell) does not move the log.
const std::string& Target() {
  if (Log.looked_up) return Log.target;
  Log.looked_up = true;
  const char* setting = std::getenv("DOOR_LOG");
  Log.target = setting != nullptr ? setting : "";
  if (!Log.target.empty() && Log.target != kSyslog && Log.target.front() != '/') {
    char here[4096];
    if (getcwd(here, sizeof here) != nullptr) Log.target = std::string(here) + "/" + Log.target;
  }
  return Log.target;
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

void AppendToFile(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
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

void DoorLogSessionStarted() { Log.session_started = true; }

void NoteEndReason(std::string_view how) {
  if (Log.end_reason.empty()) Log.end_reason = std::string(how);
}

void DoorLogEnd(int exit_code) {
  if (!Log.session_started) return;
  Log.session_started = false;  // one end line, whatever ends the program after it
  const std::string how = Log.end_reason.empty() ? "session over" : Log.end_reason;
  DoorLogLine("end: " + how + ", exit code " + std::to_string(exit_code));
}

void ResetDoorLogForTest() { Log = DoorLogState{}; }

}  // namespace platform
