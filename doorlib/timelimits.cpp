// The time limits' clock arithmetic, apart from the key wait so it can be tested alone.
#include "doorlib/timelimits.h"

#include <algorithm>

#include "doorlib/session.h"
#include "platform/pc/clock.h"

namespace {

constexpr int32_t kSecondsPerDay = 86400;
constexpr int32_t kPeriodSeconds = 60;  // a period is over once more than this has passed

int32_t SecondsOfDay(uint16_t hour, uint16_t minute, uint16_t second) { return hour * 3600 + minute * 60 + second; }

int32_t SessionStartSecondOfDay() {
  return SecondsOfDay(DoorSession().StartHour, DoorSession().StartMinute, DoorSession().StartSecond);
}

// The second at which DoorMinutesLeft drops below 1.
int32_t TimeUpSecondOfDay() { return SessionStartSecondOfDay() + DoorSession().MinutesLeft * 60; }

}  // namespace

int32_t SecondsOfDayNow() {
  const platform::TimeOfDay now = platform::GetTime();
  return SecondsOfDay(now.hour, now.minute, now.second);
}

int32_t ElapsedSeconds(int32_t from, int32_t to) { return to >= from ? to - from : to + kSecondsPerDay - from; }

uint32_t MsUntilSecondOfDay(int64_t second) {
  constexpr int64_t kMsPerDay = int64_t{kSecondsPerDay} * 1000;
  const platform::TimeOfDay now = platform::GetTime();
  const int64_t now_ms = int64_t{SecondsOfDay(now.hour, now.minute, now.second)} * 1000 + now.hundredths * 10;
  const int64_t target_ms = (second % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay * 1000;
  return static_cast<uint32_t>(((target_ms - now_ms) % kMsPerDay + kMsPerDay) % kMsPerDay);
}

int16_t DoorMinutesOn() {
  return static_cast<int16_t>(ElapsedSeconds(SessionStartSecondOfDay(), SecondsOfDayNow()) / 60);
}

int16_t DoorMinutesLeft() { return static_cast<int16_t>(DoorSession().MinutesLeft - DoorMinutesOn()); }

bool MinutePeriod::Over() const { return ElapsedSeconds(start_, SecondsOfDayNow()) > kPeriodSeconds; }

uint32_t MinutePeriod::MsUntilOver() const { return MsUntilSecondOfDay(start_ + kPeriodSeconds + 1); }

uint32_t MsUntilPeriodCheck(const MinutePeriod& period) { return std::max<uint32_t>(1, period.MsUntilOver()); }

uint32_t MsUntilKeyWaitCheck(const MinutePeriod& quiet_period) {
  return std::max<uint32_t>(1, std::min(quiet_period.MsUntilOver(), MsUntilSecondOfDay(TimeUpSecondOfDay())));
}
