// The clock's state, owned by platform::Machine.
#pragma once
#include <atomic>
#include <cstdint>

namespace platform {

struct ClockState {
  ClockState();  // the PC's clock starts from the host's time of day now
  // Atomic because device threads may read the clock while the program moves it.
  std::atomic<bool> virtual_in_use{false};
  // The virtual host's two clocks: its wall clock in local time (milliseconds
  // from the midnight of its first day; a test may set it either way) and
  // its monotonic count, which only goes on.
  std::atomic<int64_t> virtual_wall_ms{0};
  std::atomic<uint64_t> virtual_monotonic_ms{0};
  // The PC's clock: the host's local time of day when it started, and the
  // monotonic count then; it runs on the monotonic count from there.
  std::atomic<uint64_t> pc_start_ms_of_day{0};
  std::atomic<uint64_t> pc_start_monotonic_ms{0};
};

}  // namespace platform
