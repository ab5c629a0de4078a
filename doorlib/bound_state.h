// How the door library's modules, and the door on top of them, reach their
// state: each module keeps its mutable state in one struct (the session
// record, the driver state, the status line's, ...) owned by the one
// DoorLibrary (doorlib/library.h), which binds it while it lives; the door
// binds its RequestSession the same way. The binding is the platform's
// (platform/pc/bound_state.h). Nothing else holds state, so a fresh
// DoorLibrary is a library just loaded.
#pragma once
#include "platform/pc/bound_state.h"

// A module's state; using the library before main has made it is a
// programming error.
template <typename State>
State& LibraryState() {
  return platform::BoundState<State>("doorlib: used before its state was made\n");
}

// Binds one state, or none; a second binding while one lives is a
// programming error.
template <typename State>
void BindLibraryState(State* state) {
  platform::BindState(state, "doorlib: a second instance of its state while one lives\n");
}
