// The clock-step timer: set ten years ahead where the host's time_t holds
// that, else at its last second, and never into the past; the Machine's one
// is armed.
#include "platform/pc/clock_step_timer.h"

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

#include "platform/pc/idle_state.h"
#include "platform/pc/machine_state.h"
#include "support/virtual_pc.h"

namespace {

constexpr int64_t kTenYears = platform::kClockStepTimerAheadS;
constexpr int64_t kLast32 = std::numeric_limits<int32_t>::max();  // 2038-01-19 03:14:07 UTC
constexpr int64_t kLast64 = std::numeric_limits<int64_t>::max();

TEST(ClockStepTimerTest, TenYearsAheadOrTheLastSecondTheTimeTypeHolds) {
  struct Case {
    int64_t now, expected_32, expected_64;
  } const cases[] = {
      {1'700'000'000, 1'700'000'000 + kTenYears, 1'700'000'000 + kTenYears},
      {kLast32 - kTenYears, kLast32, kLast32},          // 2028-01-22 03:14:07: still fits
      {kLast32 - kTenYears + 1, kLast32, kLast32 + 1},  // 2028-01-22 03:14:08: a 4-byte sum would wrap
      {kLast32 - 1, kLast32, kLast32 - 1 + kTenYears},  // 2038-01-19 03:14:06
      {kLast64 - kTenYears + 1, 0, kLast64},            // past any 4-byte time: 64-bit only
  };
  for (const Case& c : cases) {
    if (c.now <= kLast32) {
      const int32_t expiry = platform::ClockStepTimerExpiry(static_cast<int32_t>(c.now));
      EXPECT_EQ(expiry, c.expected_32) << c.now;
      EXPECT_GT(expiry, c.now) << c.now;
    }
    EXPECT_EQ(platform::ClockStepTimerExpiry(c.now), c.expected_64) << c.now;
  }
}

// The kernel takes the expiry for a time after 2028-01-22 with the program's time_t.
TEST(ClockStepTimerTest, KernelAcceptsTheExpiryAfterTheFourByteLimit) {
  const int fd = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  itimerspec far{};
  far.it_value.tv_sec = platform::ClockStepTimerExpiry(static_cast<time_t>(kLast32 - kTenYears + 1));
  EXPECT_EQ(timerfd_settime(fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr), 0);
  itimerspec armed{};
  ASSERT_EQ(timerfd_gettime(fd, &armed), 0);
  EXPECT_GT(armed.it_value.tv_sec, 0);
  close(fd);
}

TEST_F(VirtualPcTest, MachinesClockStepTimerIsArmed) {
  const int fd = platform::MachineState<platform::IdleState>().clock_step_fd;
  ASSERT_GE(fd, 0);
  itimerspec armed{};
  ASSERT_EQ(timerfd_gettime(fd, &armed), 0);
  EXPECT_GT(armed.it_value.tv_sec, 0);
}

}  // namespace
