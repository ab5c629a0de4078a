// The key wait's state.
#pragma once
#include <functional>

struct ReadKeyState {
  // What one iteration of the wait does to give the processor away; empty:
  // platform::WaitForEvent until the next check. A test replaces it to make a
  // key arrive at a chosen moment of the virtual clock.
  std::function<void()> idle_step;
};
