// How a platform module reaches its state: each module keeps its mutable
// state in one struct (KeyboardState, VideoState, ...) owned by the one
// platform::Machine, which binds it while it lives (bound_state.h). Nothing
// else holds module state, so a fresh Machine is a freshly started PC.
#pragma once
#include "platform/pc/bound_state.h"

namespace platform {

// A module's state; using the platform before main has made its Machine is a
// programming error.
template <typename State>
State& MachineState() {
  return BoundState<State>("platform: used before a platform::Machine was made\n");
}

// The state, or null when no Machine lives.
template <typename State>
State* MachineStateIfMade() {
  return BoundStateIfMade<State>();
}

// Set and cleared only by Machine.
template <typename State>
void BindMachineState(State* state) {
  BindState(state, "platform: a second platform::Machine while one lives\n");
}

}  // namespace platform
