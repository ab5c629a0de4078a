#include "support/virtual_clock.h"

#include "platform/pc/clock_state.h"
#include "platform/pc/machine_state.h"

namespace test_support {

void UseVirtualClock(platform::TimeOfDay start) {
  constexpr uint64_t kMsPerDay = 86'400'000;
  const uint64_t ms_of_day =
      ((start.hour * 3600ULL + start.minute * 60ULL + start.second) * 1000ULL + start.hundredths * 10ULL);
  auto& clock = platform::MachineState<platform::ClockState>();
  clock.virtual_ms_of_day = ms_of_day % kMsPerDay;
  clock.virtual_in_use = true;
}

void UseRealClock() { platform::MachineState<platform::ClockState>().virtual_in_use = false; }

}  // namespace test_support
