// Running the sysop's command interpreter on the local terminal and waiting for it.
#include "platform/host/shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/host/console.h"
#include "platform/line/line_open.h"
#include "platform/pc/idle.h"

extern char** environ;

namespace platform {

namespace {

constexpr int kFirstNonStandardFd = 3;

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// SIGINT and SIGQUIT typed at the interpreter's prompt reach the door too
// (same process group), so the door ignores them while it waits, as system() does.
class KeyboardSignalsIgnored {
 public:
  KeyboardSignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_int_);
    sigaction(SIGQUIT, &ignore, &saved_quit_);
  }
  ~KeyboardSignalsIgnored() {
    sigaction(SIGINT, &saved_int_, nullptr);
    sigaction(SIGQUIT, &saved_quit_, nullptr);
  }
  KeyboardSignalsIgnored(const KeyboardSignalsIgnored&) = delete;
  KeyboardSignalsIgnored& operator=(const KeyboardSignalsIgnored&) = delete;

 private:
  struct sigaction saved_int_ {};
  struct sigaction saved_quit_ {};
};

// The child starts with default actions for what the door ignores and no
// blocked signals, and with none of the door's descriptors but 0-2 (the
// caller's line, the request log and the like never reach it).
pid_t Spawn(const std::string& program) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal_number : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&defaults, signal_number);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, kFirstNonStandardFd);

  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t child = -1;
  const int error = posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error == 0 ? child : -1;
}

// The end signals a BBS sends are held while the interpreter runs and acted
// on once it is back, as before the wait for it took the lines along.
class EndSignalsHeld {
 public:
  EndSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &held, &saved_);
  }
  ~EndSignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

 private:
  sigset_t saved_{};
};

// The child's end and the caller's line in one wait: what the caller sends
// while the interpreter runs is received (the receive interrupt stays
// installed). Without a pidfd (an old kernel) the wait is for the child alone.
void WaitForEnd(pid_t child) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  if (pidfd < 0) return;
  const EndSignalsHeld held;
  WaitUntilReadable(pidfd);
  close(pidfd);
}

int WaitFor(pid_t child) {
  WaitForEnd(child);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// An interpreter with job control that died without handing the terminal
// back would leave the door in a background process group, stopped by its
// next terminal write; take the foreground back.
void TakeTerminalForeground() {
  if (!isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) == getpgrp()) return;
  sigset_t block, saved;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &block, &saved);
  tcsetpgrp(STDIN_FILENO, getpgrp());
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace

// COMSPEC only: every login environment sets SHELL, so SHELL alone would hand
// a shell to whoever holds the keys of a door its sysop never meant to open.
std::string CommandInterpreterName() { return EnvironmentValue("COMSPEC"); }

int RunCommandInterpreter() {
  // A caller's line on the door's own standard descriptors would be the
  // interpreter's too: the caller would be typing at a shell.
  if (ConsoleHeadless() || AnyComLineOnStandardFds()) return -1;
  const std::string program = CommandInterpreterName();
  if (program.empty() || access(program.c_str(), X_OK) != 0) return -1;

  KeyboardSignalsIgnored ignored;
  ConsoleSuspend();
  const pid_t child = Spawn(program);
  const int status = child < 0 ? -1 : WaitFor(child);
  TakeTerminalForeground();
  ConsoleResume();
  return status;
}

}  // namespace platform
