// The idle wait's state, owned by platform::Machine.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/pc/idle.h"

namespace platform {

struct IdleState {
  IdleState();  // the descriptors are made with the Machine, never from a signal handler
  ~IdleState();
  IdleState(const IdleState&) = delete;
  IdleState& operator=(const IdleState&) = delete;
  int wake_fd = -1;
  // A CLOCK_REALTIME timer set far ahead with TFD_TIMER_CANCEL_ON_SET: readable
  // (cancelled) when the clock is set, so deadlines on the time of day are
  // looked at again without a periodic wake-up.
  int clock_step_fd = -1;
  struct Registered {
    EventSourceId id = 0;
    EventSource source;
  };
  std::vector<Registered> sources;
  uint64_t waits_blocked = 0;
};

}  // namespace platform
