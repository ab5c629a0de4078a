// The PC's clock: time of day, a millisecond delay and the BIOS tick count.
// As on a PC, whose BIOS reads the real-time clock once at boot and then
// counts its timer's ticks, the time of day is taken from the host's wall
// clock once, when the machine starts, and runs on the host's monotonic
// clock from there: nobody sets it while the program runs. The date command,
// NTP setting the clock or a time zone's daylight-saving change move the
// wall clock and leave this one alone, so the session's time, counted on it,
// loses nothing and gains nothing. A time shown or stored for people (the
// stamps of DOOR_LOG) is read from the wall clock, not from here.
// Tests switch to a virtual clock that only moves when told to (or when the
// program waits), so a three-minute timeout runs in microseconds.
#pragma once
#include <cstdint>

namespace platform {

// The BIOS tick: the PC's timer runs at 1193182 Hz and the BIOS counts one
// tick per 65536 of its cycles, 18.2 a second; one tick is 55 ms.
inline constexpr uint64_t kTimerHz = 1'193'182;
inline constexpr uint64_t kTimerCyclesPerTick = 65'536;
inline constexpr uint32_t kBiosTickMs = static_cast<uint32_t>((kTimerCyclesPerTick * 1000 + kTimerHz / 2) / kTimerHz);
// Whole seconds as BIOS ticks, to the nearest tick.
constexpr uint16_t BiosTicksIn(uint32_t seconds) {
  return static_cast<uint16_t>((seconds * kTimerHz + kTimerCyclesPerTick / 2) / kTimerCyclesPerTick);
}

struct TimeOfDay {
  uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

TimeOfDay GetTime();       // the PC's time of day, DOS function 2Ch
uint16_t BiosTickCount();  // the word at 0040:006Ch, 18.2 ticks a second since midnight
uint64_t MonotonicMs();    // milliseconds on the clock in use, for the platform's own waits
// Milliseconds until the seconds of the time of day next change (1-1000).
uint32_t MsToNextSecondOfDay();

// The PC's clock starts afresh from the host's time of day now (the
// machine's start does it; tests/support/virtual_clock.h when it switches clocks).
void StartPcClock();

// The virtual clock (tests/support/virtual_clock.h starts it): it moves only
// by AdvanceVirtualClockMs and the waits (DelayMs among them), by the time
// they would sleep; StepVirtualWallClockMs steps its host's wall clock alone,
// as the sysop or NTP would.
void AdvanceVirtualClockMs(uint64_t ms);
void StepVirtualWallClockMs(int64_t by_ms);
bool VirtualClockInUse();

}  // namespace platform
