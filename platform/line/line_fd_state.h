// The borrowed terminal's state, owned by platform::Machine.
#pragma once
#include <termios.h>

namespace platform {

// A caller's terminal handed over as stdin, and the modes it came with.
struct LineFdState {
  int fd = -1;
  termios modes{};
};

}  // namespace platform
