// The COM ports' state, owned by platform::Machine: how a port opens its
// line, the wiring platform/start installs in each Machine.
#pragma once
#include <atomic>

#include "platform/pc/com_port.h"

namespace platform {

struct ComPortState {
  std::atomic<ComLineOpener> line_opener{nullptr};  // read by the ports' I/O threads
};

}  // namespace platform
