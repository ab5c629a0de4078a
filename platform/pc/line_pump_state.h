// The COM ports' line pumps' state, owned by platform::Machine: how a port
// opens its line, the wiring platform/start installs in each Machine.
#pragma once
#include <atomic>

#include "platform/pc/line_pump.h"

namespace platform {

struct LinePumpState {
  std::atomic<ComLineOpener> line_opener{nullptr};  // read by the ports' I/O threads
};

}  // namespace platform
