// How every layer's modules reach their state: each module keeps its mutable
// state in one struct, owned by the one object of its layer (the platform's
// Machine, the door library's DoorLibrary, the door's DoorApplication), which
// binds it here while it lives. One template for every layer, so a state used
// before its owner was made, or bound twice, is caught the same way in each.
#pragma once
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform {

// The bound instance of a state. Atomic: a signal handler may read it.
template <typename State>
inline std::atomic<State*> bound_state{nullptr};

// A programming error, reported rather than left to crash somewhere later.
[[noreturn]] inline void AbortOnStateMisuse(const char* message) {
  std::fputs(message, stderr);
  std::abort();
}

// The state; `unbound` says what was done wrong when there is none.
template <typename State>
State& BoundState(const char* unbound) {
  State* state = bound_state<State>.load(std::memory_order_acquire);
  if (state == nullptr) AbortOnStateMisuse(unbound);
  return *state;
}

// For the paths that may run when no owner lives (signal handlers, the
// process's own exit handlers): the state, or null.
template <typename State>
State* BoundStateIfMade() {
  return bound_state<State>.load(std::memory_order_acquire);
}

// Binds one state, or none; `second` is the message for a second binding
// while one lives.
template <typename State>
void BindState(State* state, const char* second) {
  if (state != nullptr && bound_state<State>.load(std::memory_order_acquire) != nullptr) AbortOnStateMisuse(second);
  bound_state<State>.store(state, std::memory_order_release);
}

}  // namespace platform
