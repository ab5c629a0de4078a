// How the door library's modules, and the door on top of them, reach their
// state: each module keeps its mutable state in one struct (the session
// record, the driver state, the status line's, ...) owned by the one
// DoorLibrary (doorlib/library.h), which binds it here while it lives; the
// door binds its RequestSession the same way. Nothing else holds state, so a
// fresh DoorLibrary is a library just loaded.
#pragma once
#include <atomic>
#include <cstdio>
#include <cstdlib>

// The bound instance of a state; set and cleared only by its owner. Atomic,
// as the receive interrupt reads the driver state on the line's I/O thread.
template <typename State>
inline std::atomic<State*> bound_library_state{nullptr};

// A module's state; using the library before main has made it is a
// programming error, reported rather than left to crash somewhere later.
template <typename State>
State& LibraryState() {
  State* state = bound_library_state<State>.load(std::memory_order_acquire);
  if (state == nullptr) {
    std::fputs("doorlib: used before its state was made\n", stderr);
    std::abort();
  }
  return *state;
}

// Binds one state, or none; a second binding while one lives is a
// programming error.
template <typename State>
void BindLibraryState(State* state) {
  if (state != nullptr && bound_library_state<State>.load(std::memory_order_acquire) != nullptr) {
    std::fputs("doorlib: a second instance of its state while one lives\n", stderr);
    std::abort();
  }
  bound_library_state<State>.store(state, std::memory_order_release);
}
