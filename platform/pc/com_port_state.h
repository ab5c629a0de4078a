// The COM ports' state, owned by platform::Machine: how a port opens its
// line, the wiring platform/start installs in each Machine.
#pragma once
#include "platform/pc/com_port.h"

namespace platform {

struct ComPortState {
  ComLineOpener line_opener = nullptr;
};

}  // namespace platform
