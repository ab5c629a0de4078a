// The time of day, the BIOS tick count and the millisecond clock, real or
// virtual. The virtual clock keeps the time of day (wrapping at midnight)
// apart from its monotonic count, which never goes back.
#include "platform/pc/clock.h"

#include <time.h>

#include <atomic>

#include "platform/pc/clock_state.h"
#include "platform/pc/machine_state.h"

namespace platform {
namespace {

constexpr uint64_t kMsPerDay = 86'400'000;

ClockState& State() { return MachineState<ClockState>(); }

uint64_t MsOfDay(const TimeOfDay& t) {
  return ((t.hour * 60ULL + t.minute) * 60ULL + t.second) * 1000ULL + t.hundredths * 10ULL;
}

TimeOfDay TimeFromMsOfDay(uint64_t ms) {
  TimeOfDay t;
  t.hour = static_cast<uint16_t>(ms / 3'600'000);
  t.minute = static_cast<uint16_t>(ms / 60'000 % 60);
  t.second = static_cast<uint16_t>(ms / 1000 % 60);
  t.hundredths = static_cast<uint16_t>(ms / 10 % 100);
  return t;
}

// localtime_r takes the time zone's lock and does the calendar's sums: once
// a second on each thread, since the send waits and the key waits read the
// clock on every pass. A step of the clock is a new second.
TimeOfDay RealTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  thread_local time_t cached_second = -1;
  thread_local TimeOfDay cached;
  if (now.tv_sec != cached_second) {
    tm local{};
    localtime_r(&now.tv_sec, &local);
    cached.hour = static_cast<uint16_t>(local.tm_hour);
    cached.minute = static_cast<uint16_t>(local.tm_min);
    // A leap second shows as 59, as DOS never reports 60.
    cached.second = static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    cached_second = now.tv_sec;
  }
  TimeOfDay t = cached;
  t.hundredths = static_cast<uint16_t>(now.tv_nsec / 10'000'000);
  return t;
}

}  // namespace

TimeOfDay GetTime() {
  ClockState& s = State();
  if (s.virtual_in_use) return TimeFromMsOfDay(s.virtual_ms_of_day);
  return RealTimeOfDay();
}

uint16_t BiosTickCount() {
  const uint64_t ms = MsOfDay(GetTime());
  return static_cast<uint16_t>(ms * kTimerHz / (kTimerCyclesPerTick * 1000));
}

uint64_t MonotonicMs() {
  ClockState& s = State();
  if (s.virtual_in_use) return s.virtual_monotonic_ms;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1'000'000;
}

uint32_t MsToNextSecondOfDay() {
  ClockState& s = State();
  uint64_t ms_into_second = 0;
  if (s.virtual_in_use) {
    ms_into_second = s.virtual_ms_of_day % 1000;
  } else {
    // Time zones are whole seconds apart: the second turns at the same moment in all.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    ms_into_second = static_cast<uint64_t>(now.tv_nsec) / 1'000'000;
  }
  return static_cast<uint32_t>(1000 - ms_into_second);
}

void AdvanceVirtualClockMs(uint64_t ms) {
  ClockState& s = State();
  s.virtual_ms_of_day = (s.virtual_ms_of_day + ms) % kMsPerDay;
  s.virtual_monotonic_ms += ms;
}

bool VirtualClockInUse() { return State().virtual_in_use; }

}  // namespace platform
