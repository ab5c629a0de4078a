// LPT1: a handle that DOS always gives out, with the real destination reached
// only when the first byte is printed.
#include "platform/host/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/dos/doserror.h"
#include "platform/host/printer_state.h"
#include "platform/pc/machine_state.h"

extern char** environ;

namespace platform {
namespace {

// What DOS reports for a printer that was just opened: a character device
// in cooked mode.
constexpr uint16_t kOpenedDeviceInfo = kDeviceInfoIsDevice;
constexpr int kDosInvalidData = 13;  // AX=4401h with a high byte set

PrinterState& State() { return MachineState<PrinterState>(); }

bool IsSpooler(std::string_view destination) { return destination.starts_with('|'); }

// A missing path under /dev is a printer not plugged in: creating a plain
// file in its place would swallow the print without a word.
bool UnderDev(std::string_view destination) { return destination.starts_with("/dev/"); }

constexpr std::string_view kSettingHint = "; set DOOR_LPT1 to |COMMAND or a printer device path";
constexpr int kShellNotFound = 127;  // sh: the command is not there
constexpr int kShellNotExecutable = 126;

// The spooler's end in words, naming the command as DOOR_LPT1 gave it.
std::string SpoolerFailure(int status) {
  const std::string destination = PrinterDestination();
  std::string command = destination.substr(1);
  if (destination == kDefaultPrinterDestination) command += " (the default)";
  std::string what;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kShellNotFound) {
    what = "print command not found: " + command;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kShellNotExecutable) {
    what = "print command not executable: " + command;
  } else if (WIFEXITED(status)) {
    what = "print command " + command + " ended with status " + std::to_string(WEXITSTATUS(status));
  } else {
    what = "print command " + command + " ended by signal " + std::to_string(WTERMSIG(status));
  }
  return what + std::string(kSettingHint);
}

int StartSpooler(const std::string& command) {
  PrinterState& s = State();
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return DosErrorFromErrno(errno);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  // The spooler's chatter ("request id is ...") would scribble over the
  // sysop's screen, which the console draws from video memory alone.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  const int spawn_error =
      ::posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(pipe_fds[0]);
  if (spawn_error != 0) {
    ::close(pipe_fds[1]);
    s.failure = "cannot run /bin/sh: " + HostErrorText(spawn_error);
    return kDosDiskWriteError;
  }
  s.fd = pipe_fds[1];
  s.spooler = pid;
  return kDosOk;
}

int OpenFailure(const std::string& path, int error) {
  State().failure = path + ": " + HostErrorText(error) + std::string(kSettingHint);
  return DosErrorFromErrno(error);
}

int RefuseLink(const std::string& path) {
  State().failure = path + " is a symbolic link, not followed" + std::string(kSettingHint);
  return kDosAccessDenied;
}

// A link at the printer's name is followed only to a character device, as
// udev makes them (/dev/printers/office -> ../usb/lp0): opened without
// waiting (a FIFO would hold the program) and kept only if it is one.
int OpenLinkedDevice(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ENXIO ? RefuseLink(path) : OpenFailure(path, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
    ::close(fd);
    return RefuseLink(path);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  State().fd = fd;
  return kDosOk;
}

// What the path is decides, never its spelling (/dev/shm and /dev/../tmp
// are anyone's): a device node is opened as it is; anything else is a file,
// created as needed and, like DOOR_LOG, never followed through a symbolic
// link at its name, where in a shared directory a planted link would append
// the callers' requests to a file of the sysop's.
int OpenPath(const std::string& path) {
  struct stat named {};
  const bool there = ::lstat(path.c_str(), &named) == 0;
  if (there && S_ISLNK(named.st_mode)) return OpenLinkedDevice(path);
  const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | (UnderDev(path) ? 0 : O_CREAT);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return errno == ELOOP ? RefuseLink(path) : OpenFailure(path, errno);
  State().fd = fd;
  return kDosOk;
}

int ReachDestination() {
  PrinterState& s = State();
  if (s.reached) return kDosOk;
  const std::string destination = PrinterDestination();
  const int error = IsSpooler(destination) ? StartSpooler(destination.substr(1)) : OpenPath(destination);
  if (error == kDosOk) s.reached = true;
  return error;
}

// A spooler that has quit makes the write fail with EPIPE; the SIGPIPE that
// comes with it must not end the program, whether or not the program ignores it.
ssize_t WriteWithoutSigpipe(int fd, const char* data, std::size_t size) {
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t old_mask;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  const ssize_t written = ::write(fd, data, size);
  const int saved_errno = errno;
  // A write cut short by the spooler quitting raises SIGPIPE too, with a partial count.
  if (written >= 0 || saved_errno == EPIPE) {
    const timespec no_wait{};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  errno = saved_errno;
  return written;
}

int WaitForSpooler() {
  PrinterState& s = State();
  int status = 0;
  while (::waitpid(s.spooler, &status, 0) < 0) {
    if (errno != EINTR) return kDosDiskWriteError;
  }
  s.spooler = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return kDosOk;
  s.failure = SpoolerFailure(status);
  return kDosDiskWriteError;
}

}  // namespace

std::string PrinterDestination() {
  const char* value = std::getenv(std::string(kPrinterEnvironmentVariable).c_str());
  if (value == nullptr || *value == '\0') return std::string(kDefaultPrinterDestination);
  return value;
}

int PrinterOpen() {
  PrinterState& s = State();
  if (s.open) return kDosOk;
  s.failure.clear();
  s.open = true;
  s.device_info = kOpenedDeviceInfo;
  return kDosOk;
}

bool PrinterIsOpen() { return State().open; }

int PrinterGetDeviceInfo(uint16_t& info) {
  if (!State().open) return kDosInvalidHandle;
  info = State().device_info;
  return kDosOk;
}

int PrinterSetDeviceInfo(uint16_t info) {
  PrinterState& s = State();
  if (!s.open) return kDosInvalidHandle;
  if ((info & 0xFF00) != 0) return kDosInvalidData;
  // Only the mode bits are the caller's to change; it stays a device.
  s.device_info = static_cast<uint16_t>((info & 0x00FF) | kDeviceInfoIsDevice);
  return kDosOk;
}

int PrinterWrite(std::string_view bytes) {
  PrinterState& s = State();
  s.failure.clear();
  if (!s.open) return kDosFileNotOpen;
  if (bytes.empty()) return kDosOk;
  if (const int error = ReachDestination(); error != kDosOk) return error;
  while (!bytes.empty()) {
    const ssize_t written = WriteWithoutSigpipe(s.fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno != EPIPE) {
        // A device or file that takes no more (a full disk, a printer gone).
        const int error = errno;
        s.failure = PrinterDestination() + ": " + HostErrorText(error) + std::string(kSettingHint);
        return DosWriteErrorFromErrno(error);
      }
      // The spooler stopped reading: its end says why.
      if (s.spooler > 0) WaitForSpooler();
      return kDosDiskWriteError;
    }
    if (written == 0) return kDosDiskWriteError;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return kDosOk;
}

int PrinterClose() {
  PrinterState& s = State();
  if (!s.open) return kDosFileNotOpen;
  s.failure.clear();
  int error = kDosOk;
  if (s.fd >= 0 && ::close(s.fd) != 0 && errno != EINTR) error = DosWriteErrorFromErrno(errno);
  if (s.spooler > 0) {
    const int spooler_error = WaitForSpooler();
    if (error == kDosOk) error = spooler_error;
  }
  std::string failure = std::move(s.failure);
  s = PrinterState{};
  s.failure = std::move(failure);
  return error;
}

std::string PrinterFailure() { return State().failure; }

}  // namespace platform
