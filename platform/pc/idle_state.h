// The idle wait's state, owned by platform::Machine.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/pc/idle.h"

namespace platform {

struct IdleState {
  IdleState();  // the descriptor is made with the Machine, never from a signal handler
  ~IdleState();
  IdleState(const IdleState&) = delete;
  IdleState& operator=(const IdleState&) = delete;
  int wake_fd = -1;
  struct Registered {
    EventSourceId id = 0;
    EventSource source;
  };
  std::vector<Registered> sources;
  uint64_t waits_blocked = 0;
};

}  // namespace platform
