// The clock: the virtual clock's day, its midnight wrap, the BIOS ticks, and
// the host's wall clock set under it.
#include "platform/pc/clock.h"

#include "platform/pc/idle.h"
#include "support/virtual_clock.h"
#include "support/virtual_pc.h"

namespace {

class ClockTest : public VirtualPcTest {};

// The tick count at a whole second of the day, from the timer's rate.
uint16_t TicksAt(platform::TimeOfDay t) {
  const uint64_t seconds = (t.hour * 60ULL + t.minute) * 60ULL + t.second;
  return static_cast<uint16_t>(seconds * platform::kTimerHz / platform::kTimerCyclesPerTick);
}

bool Same(platform::TimeOfDay t, uint16_t h, uint16_t m, uint16_t s, uint16_t hundredths) {
  return t.hour == h && t.minute == m && t.second == s && t.hundredths == hundredths;
}

TEST_F(ClockTest, VirtualClockWrapsAtMidnightWhileMonotonicGoesOn) {
  test_support::UseVirtualClock({23, 59, 59, 50});
  const uint64_t before = platform::MonotonicMs();
  platform::AdvanceVirtualClockMs(490);
  EXPECT_TRUE(Same(platform::GetTime(), 23, 59, 59, 99));
  platform::AdvanceVirtualClockMs(20);
  EXPECT_TRUE(Same(platform::GetTime(), 0, 0, 0, 1));
  platform::DelayMs(3'600'000);
  EXPECT_TRUE(Same(platform::GetTime(), 1, 0, 0, 1));
  EXPECT_EQ(platform::MonotonicMs() - before, 3'600'510u);
}

TEST_F(ClockTest, EachTimeSliceIsOneTick) {
  const uint64_t before = platform::MonotonicMs();
  for (int i = 0; i < 20; ++i) platform::ReleaseTimeSlice();
  EXPECT_EQ(platform::MonotonicMs() - before, 20u * 55u);
  EXPECT_TRUE(Same(platform::GetTime(), 12, 0, 1, 10));
}

TEST_F(ClockTest, BiosTicksCountFromMidnightAt18Point2PerSecond) {
  test_support::UseVirtualClock({0, 0, 0, 0});
  EXPECT_EQ(platform::BiosTickCount(), 0);
  test_support::UseVirtualClock({0, 0, 10, 0});
  EXPECT_EQ(platform::BiosTickCount(), 182);
  test_support::UseVirtualClock({1, 0, 0, 0});
  EXPECT_EQ(platform::BiosTickCount(), 7);  // one hour is 65543 ticks (10007h): the word has wrapped
  test_support::UseVirtualClock({23, 59, 59, 99});
  EXPECT_EQ(platform::BiosTickCount(), static_cast<uint16_t>(0x1800B2));
}

// The PC's clock read the wall clock when it started and counts on from
// there: the wall clock set back or forward afterwards moves neither its
// time of day nor its ticks.
TEST_F(ClockTest, SettingTheWallClockMovesNeitherTheTimeOfDayNorTheTicks) {
  struct Case {
    const char* name;
    platform::TimeOfDay start;
    int64_t step_ms;
    platform::TimeOfDay two_seconds_on;
  } const cases[] = {
      {"back an hour", {12, 0, 0, 0}, -3'600'000, {12, 0, 2, 0}},
      {"back 40 s", {12, 0, 0, 0}, -40'000, {12, 0, 2, 0}},
      {"forward an hour", {12, 0, 0, 0}, 3'600'000, {12, 0, 2, 0}},
      {"forward 40 s", {12, 0, 0, 0}, 40'000, {12, 0, 2, 0}},
      {"back across midnight", {0, 0, 5, 0}, -60'000, {0, 0, 7, 0}},
      {"forward across midnight", {23, 59, 50, 0}, 60'000, {23, 59, 52, 0}},
      // 02:00:00 daylight time is 01:00:00 standard time.
      {"a daylight-saving fall-back", {1, 59, 59, 0}, -3'600'000, {2, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::UseVirtualClock(c.start);
    platform::AdvanceVirtualClockMs(1000);
    platform::StepVirtualWallClockMs(c.step_ms);
    platform::AdvanceVirtualClockMs(1000);
    const platform::TimeOfDay now = platform::GetTime();
    EXPECT_TRUE(Same(now, c.two_seconds_on.hour, c.two_seconds_on.minute, c.two_seconds_on.second, 0))
        << now.hour << ":" << now.minute << ":" << now.second;
    EXPECT_EQ(platform::BiosTickCount(), TicksAt(c.two_seconds_on));
  }
}

// A fresh start of the PC's clock takes the wall clock as it is then.
TEST_F(ClockTest, APcStartedAfterTheWallClockWasSetTakesItsTime) {
  test_support::UseVirtualClock({1, 59, 59, 0});
  platform::StepVirtualWallClockMs(-3'600'000);
  platform::StartPcClock();
  EXPECT_TRUE(Same(platform::GetTime(), 0, 59, 59, 0));
}

TEST_F(ClockTest, RealClockGivesAPlausibleTime) {
  test_support::UseRealClock();
  const platform::TimeOfDay now = platform::GetTime();
  EXPECT_LT(now.hour, 24);
  EXPECT_LT(now.minute, 60);
  EXPECT_LT(now.second, 60);
  EXPECT_LT(now.hundredths, 100);
  EXPECT_FALSE(platform::VirtualClockInUse());
}

}  // namespace
