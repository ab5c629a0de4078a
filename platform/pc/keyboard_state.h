// The keyboard's state: the BIOS keyboard buffer, owned by platform::Machine.
#pragma once
#include <string>

namespace platform {

struct KeyboardState {
  std::string buffer;  // keys as ReadKey returns them
  bool scripted = false;
};

}  // namespace platform
