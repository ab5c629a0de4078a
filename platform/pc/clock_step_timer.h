// When the clock-step timer expires. It never fires, it is only cancelled
// when the clock is set, so it is set ten years ahead; where that passes the
// last second the host's time_t holds (a 4-byte one from 2028-01-22 03:14:08
// UTC on), it is set to that second, as an expiry that wrapped round into
// the past is refused.
#pragma once
#include <cstdint>
#include <limits>

namespace platform {

inline constexpr int64_t kClockStepTimerAheadS = int64_t{10} * 365 * 24 * 3600;

template <typename Seconds>
constexpr Seconds ClockStepTimerExpiry(Seconds now) {
  constexpr int64_t latest = std::numeric_limits<Seconds>::max();
  if (int64_t{now} > latest - kClockStepTimerAheadS) return static_cast<Seconds>(latest);
  return static_cast<Seconds>(int64_t{now} + kClockStepTimerAheadS);
}

}  // namespace platform
