// The CGA ports' state, owned by platform::Machine.
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

struct CgaPortsState {
  bool in_retrace = false;
  std::vector<uint8_t> mode_writes;
};

}  // namespace platform
