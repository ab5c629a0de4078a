#include "support/virtual_clock.h"

#include "platform/pc/clock_state.h"
#include "platform/pc/machine_state.h"

namespace test_support {

void UseVirtualClock(platform::TimeOfDay start) {
  const int64_t ms_of_day =
      ((start.hour * 3600LL + start.minute * 60LL + start.second) * 1000LL + start.hundredths * 10LL);
  auto& clock = platform::MachineState<platform::ClockState>();
  clock.virtual_wall_ms = ms_of_day;
  clock.virtual_in_use = true;
  platform::StartPcClock();
}

void UseRealClock() {
  platform::MachineState<platform::ClockState>().virtual_in_use = false;
  platform::StartPcClock();
}

}  // namespace test_support
