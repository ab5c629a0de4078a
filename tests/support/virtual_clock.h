// The virtual clock's controls, for tests and fuzz targets: the machine's
// clock then starts at the given time of day and moves only when the program
// waits (by the time the wait would sleep) or a test moves it
// (platform::AdvanceVirtualClockMs).
#pragma once
#include "platform/pc/clock.h"

namespace test_support {

void UseVirtualClock(platform::TimeOfDay start);
void UseRealClock();

}  // namespace test_support
