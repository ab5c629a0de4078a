// The program's state: its command line, exit chain and pending ends, owned by platform::Machine.
#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/program.h"

namespace platform {

struct ProgramState {
  ProgramHostHooks host;  // the wiring platform/start installs in each Machine
  std::vector<std::string> args;
  std::vector<ExitHandler> exit_chain;  // the last installed runs first
  bool exiting = false;
  int pending_io_error = 0;
  std::string pending_io_file;
  std::vector<std::string> scratch_files;  // removed at every end
  std::string end_reason;                  // the first one noted
  // Set by the signal handlers, acted on at the next wait. Lock-free
  // atomics: a handler may interrupt the program anywhere, and a request
  // taken and cleared in one step is never lost.
  std::atomic<int> end_requested{0};
  std::atomic<int> dump_requested{0};
  static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");
  // Keys that arrived before an end signal are taken first: whether any are
  // still to come (null: none can), and since when the end has waited.
  bool (*input_still_arriving)() = nullptr;
  std::optional<uint64_t> end_signal_seen_ms;
};

}  // namespace platform
