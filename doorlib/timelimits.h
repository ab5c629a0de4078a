// The clock arithmetic of the time limits: seconds of the day from the DOS
// clock with one midnight wrap, the minutes a caller has used and has left,
// the minute-long periods after which the key wait counts a quiet period and
// chat refreshes the status line, and how long their waits may sleep. The
// DOS clock is the PC's (platform/pc/clock.h): it counts on the host's
// monotonic clock, so a wall clock set back or forward while a caller is on
// neither takes the caller's time nor gives any.
#pragma once
#include <cstdint>

// Seconds of the day from the DOS clock, and elapsed seconds with one midnight wrap.
int32_t SecondsOfDayNow();
int32_t ElapsedSeconds(int32_t from, int32_t to);
// Milliseconds from now until the time of day next reaches `second` (taken
// modulo a day); 0 when it is that second's first moment now.
uint32_t MsUntilSecondOfDay(int64_t second);

// Whole minutes since the door's start time, and MinutesLeft less those (0
// or negative once the time is used up).
int16_t DoorMinutesOn();
int16_t DoorMinutesLeft();

// The key wait drops a caller on the third quiet period in a row.
inline constexpr int kQuietPeriodsBeforeDrop = 3;

// A period from a second of the day that is over once more than a minute has
// passed, midnight or not.
class MinutePeriod {
 public:
  MinutePeriod() : start_(SecondsOfDayNow()) {}
  bool Over() const;
  void Restart() { start_ = SecondsOfDayNow(); }
  // Until the second that ends it.
  uint32_t MsUntilOver() const;

 private:
  int32_t start_;
};

// How long a wait may sleep before its next check has something to do: the
// end of the period, and for the key wait also the moment the minutes left
// reach none. Never 0: the check has just acted on this very moment, and a
// wait of 0 would spin.
uint32_t MsUntilPeriodCheck(const MinutePeriod& period);
uint32_t MsUntilKeyWaitCheck(const MinutePeriod& quiet_period);
