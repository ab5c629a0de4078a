// The door library's waits, for tests: what one pass of the key wait or of
// the chat loop does to give the processor away (platform::WaitForEvent
// unless replaced), so a test can move the virtual clock or make a key
// arrive at a chosen moment. An empty function restores the wait; each
// test's fresh DoorLibrary starts with none.
#pragma once
#include <functional>
#include <utility>

#include "doorlib/bound_state.h"
#include "doorlib/chatshell_state.h"
#include "doorlib/input_state.h"

namespace test_support {

inline void SetReadKeyIdleStep(std::function<void()> step) { LibraryState<ReadKeyState>().idle_step = std::move(step); }
inline void SetChatIdleStep(std::function<void()> step) { LibraryState<ChatShellState>().idle_step = std::move(step); }

}  // namespace test_support
