// The clock: the virtual clock's day, its midnight wrap and the BIOS ticks.
#include "platform/pc/clock.h"

#include "platform/pc/idle.h"
#include "support/virtual_clock.h"
#include "support/virtual_pc.h"

namespace {

class ClockTest : public VirtualPcTest {};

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
