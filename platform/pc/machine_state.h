// How a platform module reaches its state: each module keeps its mutable
// state in one struct (KeyboardState, VideoState, ...) owned by the one
// platform::Machine, which binds it here while it lives. Nothing else holds
// module state, so a fresh Machine is a freshly started PC.
#pragma once
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform {

// The bound instance of a module's state; set and cleared only by Machine.
// Atomic, as device threads and signal handlers read it too.
template <typename State>
inline std::atomic<State*> bound_machine_state{nullptr};

// A module's state; using the platform before main has made its Machine is a
// programming error, reported rather than left to crash somewhere later.
template <typename State>
State& MachineState() {
  State* state = bound_machine_state<State>.load(std::memory_order_acquire);
  if (state == nullptr) {
    std::fputs("platform: used before a platform::Machine was made\n", stderr);
    std::abort();
  }
  return *state;
}

// For the paths that may run when no Machine lives (signal handlers, the
// process's own exit handlers): the state, or null.
template <typename State>
State* MachineStateIfMade() {
  return bound_machine_state<State>.load(std::memory_order_acquire);
}

}  // namespace platform
