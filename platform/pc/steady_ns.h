// Nanoseconds on the steady clock: the COM ports' time stamps, which the
// virtual clock of tests does not move (the line's bytes take real time).
#pragma once
#include <chrono>
#include <cstdint>

namespace platform {

inline uint64_t SteadyNowNs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace platform
