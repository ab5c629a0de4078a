// The farewell's state for the whole run, owned by the DoorApplication
// (door/request_session.h) and bound as the library's state is.
#pragma once
#include "doorlib/bound_state.h"
#include "platform/dos/dosfile.h"

struct FarewellState {
  // The art this session plays, open from its writing to its removal: nodes
  // of one board share the name mybye.tmp, and another node's session may
  // put its own art there or take it away meanwhile.
  platform::RecordFile Art;
};

inline FarewellState& Farewell() { return LibraryState<FarewellState>(); }
