// The program's state: its command line, exit chain and pending ends, owned by platform::Machine.
#pragma once
#include <signal.h>

#include <string>
#include <vector>

#include "platform/dos/program.h"

namespace platform {

struct ProgramState {
  ProgramHostHooks host;  // the wiring platform/start installs in each Machine
  std::vector<std::string> args;
  std::vector<ExitHandler> exit_chain;  // the last installed runs first
  bool exiting = false;
  bool throw_on_exit = false;
  int pending_io_error = 0;
  std::string pending_io_file;
  std::vector<std::string> scratch_files;  // removed at every end
  std::string end_reason;                  // the first one noted
  // Set by the signal handlers, acted on at the next wait.
  volatile sig_atomic_t end_requested = 0;
  volatile sig_atomic_t dump_requested = 0;
};

}  // namespace platform
