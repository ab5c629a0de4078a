// The PC's clock: time of day, a millisecond delay and the BIOS tick count.
// Tests switch to a virtual clock that only moves when told to (or when the
// program waits), so a three-minute timeout runs in microseconds.
#pragma once
#include <cstdint>

namespace platform {

struct TimeOfDay {
  uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

TimeOfDay GetTime();          // local time, DOS function 2Ch
void DelayMs(uint32_t ms);    // services pending signals while it waits
uint16_t BiosTickCount();     // the word at 0040:006Ch, 18.2 ticks a second since midnight
uint64_t MonotonicMs();       // milliseconds on the clock in use, for the platform's own waits
// Milliseconds until the seconds of the time of day next change (1-1000).
uint32_t MsToNextSecondOfDay();

// Virtual clock: starts at the given time of day and moves only by
// AdvanceVirtualClock, DelayMs and the waits (by the time they would sleep).
void UseVirtualClock(TimeOfDay start);
void AdvanceVirtualClockMs(uint64_t ms);
void UseRealClock();
bool VirtualClockInUse();

}  // namespace platform
