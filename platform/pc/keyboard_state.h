// The keyboard's state: the BIOS keyboard buffer, owned by platform::Machine.
#pragma once
#include <string>

#include "platform/pc/keyboard.h"

namespace platform {

struct KeyboardState {
  LocalKeyboardDevice device;  // the wiring platform/start installs in each Machine
  std::string buffer;          // keys as ReadKey returns them
  bool scripted = false;
};

}  // namespace platform
