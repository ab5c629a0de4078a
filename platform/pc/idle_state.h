// The idle wait's state, owned by platform::Machine.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/pc/idle.h"

namespace platform {

struct IdleState {
  IdleState();  // the wake-up descriptor is made with the Machine, never from a signal handler
  ~IdleState();
  IdleState(const IdleState&) = delete;
  IdleState& operator=(const IdleState&) = delete;
  int wake_fd = -1;
  std::vector<int> read_fds;
  std::vector<WaitReadyCheck> ready_checks;
  std::atomic<uint64_t> waits_blocked{0};
};

}  // namespace platform
