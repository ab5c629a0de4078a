// The clock's state, owned by platform::Machine.
#pragma once
#include <atomic>
#include <cstdint>

namespace platform {

struct ClockState {
  // Atomic because device threads may read the clock while the program moves it.
  std::atomic<bool> virtual_in_use{false};
  std::atomic<uint64_t> virtual_ms_of_day{0};
  std::atomic<uint64_t> virtual_monotonic_ms{0};
};

}  // namespace platform
