// The PC's time of day and BIOS tick count, and the millisecond clock, real
// or virtual. The host has two clocks: the wall clock, which people and NTP
// set, and the monotonic count, which only goes on. The PC's clock reads the
// first once, at its start, and counts on the second.
#include "platform/pc/clock.h"

#include <time.h>

#include <atomic>

#include "platform/pc/clock_state.h"
#include "platform/pc/machine_state.h"

namespace platform {
namespace {

constexpr int64_t kMsPerDay = 86'400'000;

ClockState& State() { return MachineState<ClockState>(); }

TimeOfDay TimeFromMsOfDay(uint64_t ms) {
  TimeOfDay t;
  t.hour = static_cast<uint16_t>(ms / 3'600'000);
  t.minute = static_cast<uint16_t>(ms / 60'000 % 60);
  t.second = static_cast<uint16_t>(ms / 1000 % 60);
  t.hundredths = static_cast<uint16_t>(ms / 10 % 100);
  return t;
}

uint64_t RealMonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1'000'000;
}

// The wall clock's local time of day, as milliseconds from midnight.
uint64_t RealWallMsOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // A leap second counts as 59, as DOS never reports 60.
  const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  const int64_t seconds = (int64_t{local.tm_hour} * 60 + local.tm_min) * 60 + second;
  return static_cast<uint64_t>(seconds * 1000 + now.tv_nsec / 1'000'000);
}

uint64_t HostWallMsOfDay() {
  ClockState& s = State();
  if (!s.virtual_in_use) return RealWallMsOfDay();
  return static_cast<uint64_t>((s.virtual_wall_ms % kMsPerDay + kMsPerDay) % kMsPerDay);
}

// The PC's clock in milliseconds: from its start's time of day on, never set
// and never wrapped (the callers take it modulo a day).
uint64_t PcClockMs() {
  const ClockState& s = State();
  return s.pc_start_ms_of_day + (MonotonicMs() - s.pc_start_monotonic_ms);
}

}  // namespace

ClockState::ClockState() : pc_start_ms_of_day(RealWallMsOfDay()), pc_start_monotonic_ms(RealMonotonicMs()) {}

void StartPcClock() {
  ClockState& s = State();
  s.pc_start_ms_of_day = HostWallMsOfDay();
  s.pc_start_monotonic_ms = MonotonicMs();
}

TimeOfDay GetTime() { return TimeFromMsOfDay(PcClockMs() % kMsPerDay); }

uint16_t BiosTickCount() {
  const uint64_t ms = PcClockMs() % kMsPerDay;
  return static_cast<uint16_t>(ms * kTimerHz / (kTimerCyclesPerTick * 1000));
}

uint64_t MonotonicMs() {
  ClockState& s = State();
  if (s.virtual_in_use) return s.virtual_monotonic_ms;
  return RealMonotonicMs();
}

uint32_t MsToNextSecondOfDay() { return static_cast<uint32_t>(1000 - PcClockMs() % 1000); }

void AdvanceVirtualClockMs(uint64_t ms) {
  ClockState& s = State();
  s.virtual_wall_ms += static_cast<int64_t>(ms);
  s.virtual_monotonic_ms += ms;
}

void StepVirtualWallClockMs(int64_t by_ms) { State().virtual_wall_ms += by_ms; }

bool VirtualClockInUse() { return State().virtual_in_use; }

}  // namespace platform
