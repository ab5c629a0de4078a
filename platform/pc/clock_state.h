// The clock's state, owned by platform::Machine.
#pragma once
#include <cstdint>

namespace platform {

struct ClockState {
  ClockState();  // the PC's clock starts from the host's time of day now
  // Plain fields: only the program's one thread reads or moves the clock.
  bool virtual_in_use = false;
  // The virtual host's two clocks: its wall clock in local time (milliseconds
  // from the midnight of its first day; a test may set it either way) and
  // its monotonic count, which only goes on.
  int64_t virtual_wall_ms = 0;
  uint64_t virtual_monotonic_ms = 0;
  // The PC's clock: the host's local time of day when it started, and the
  // monotonic count then; it runs on the monotonic count from there.
  uint64_t pc_start_ms_of_day = 0;
  uint64_t pc_start_monotonic_ms = 0;
};

}  // namespace platform
