// The idle wait: it blocks, and returns for a wake from another thread, a
// readable descriptor, or the next tick.
#include "platform/pc/idle.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "support/keyboard_script.h"
#include "support/virtual_clock.h"
#include "support/virtual_pc.h"

namespace {

constexpr int kGenerousMs = 60'000;  // only reached when the wake is lost

class IdleTest : public VirtualPcTest {
 protected:
  void SetUp() override {
    VirtualPcTest::SetUp();
    test_support::UseRealClock();
    ASSERT_EQ(pipe2(pipe_, O_CLOEXEC), 0);
  }
  void TearDown() override {
    platform::RemoveIdleReadFd(pipe_[0]);
    close(pipe_[0]);
    if (pipe_[1] >= 0) close(pipe_[1]);
    VirtualPcTest::TearDown();
  }
  int pipe_[2] = {-1, -1};
};

TEST_F(IdleTest, WakeFromAnotherThreadEndsTheWait) {
  std::thread device([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    platform::WakeIdle();
  });
  EXPECT_EQ(platform::WaitForIdleEvent(kGenerousMs), platform::IdleWake::kWoken);
  device.join();
  EXPECT_EQ(platform::WaitForIdleEvent(0), platform::IdleWake::kTimeout) << "the wake was consumed";
}

TEST_F(IdleTest, WakeBeforeTheWaitIsNotLost) {
  platform::WakeIdle();
  platform::WakeIdle();
  EXPECT_EQ(platform::WaitForIdleEvent(kGenerousMs), platform::IdleWake::kWoken);
  EXPECT_EQ(platform::WaitForIdleEvent(0), platform::IdleWake::kTimeout);
}

TEST_F(IdleTest, ReadableDescriptorEndsTheWaitOnlyWhileRegistered) {
  platform::AddIdleReadFd(pipe_[0]);
  ASSERT_EQ(write(pipe_[1], "k", 1), 1);
  EXPECT_EQ(platform::WaitForIdleEvent(kGenerousMs), platform::IdleWake::kReadable);
  platform::RemoveIdleReadFd(pipe_[0]);
  EXPECT_EQ(platform::WaitForIdleEvent(0), platform::IdleWake::kTimeout);
}

TEST_F(IdleTest, RegressionHungUpDescriptorIsDroppedInsteadOfSpinning) {
  platform::AddIdleReadFd(pipe_[0]);
  close(pipe_[1]);
  pipe_[1] = -1;
  EXPECT_EQ(platform::WaitForIdleEvent(kGenerousMs), platform::IdleWake::kReadable);
  EXPECT_EQ(platform::WaitForIdleEvent(0), platform::IdleWake::kTimeout);
}

TEST_F(IdleTest, TimeSliceReturnsByTheNextTick) {
  // Bounded above only generously: the point is that it returns on its own.
  const uint64_t start = platform::MonotonicMs();
  platform::ReleaseTimeSlice();
  EXPECT_LT(platform::MonotonicMs() - start, static_cast<uint64_t>(kGenerousMs));
}

}  // namespace

namespace {

bool g_caller_byte_waiting = false;
bool CallerByteWaiting() { return g_caller_byte_waiting; }

// On the virtual clock a wait moves the clock by the time it would sleep: to
// its deadline, at most to the next whole second, and not at all while a key
// or a caller's byte is already waiting.
TEST_F(VirtualPcTest, EventWaitSleepsToItsDeadlineOrTheNextSecondUnlessSomethingWaits) {
  test_support::UseVirtualClock({12, 0, 0, 30});
  const uint64_t start = platform::MonotonicMs();
  platform::WaitForEvent(200);
  EXPECT_EQ(platform::MonotonicMs() - start, 200u) << "the wait's own deadline";
  platform::WaitForEvent(60'000);
  EXPECT_EQ(platform::MonotonicMs() - start, 700u) << "capped at the second: 12:00:01.00";

  platform::AddWaitReadyCheck(CallerByteWaiting);
  g_caller_byte_waiting = true;
  platform::WaitForEvent(60'000);
  EXPECT_EQ(platform::MonotonicMs() - start, 700u) << "a caller's byte waits";
  g_caller_byte_waiting = false;
  test_support::ScriptKeys("k");
  platform::WaitForEvent(60'000);
  EXPECT_EQ(platform::MonotonicMs() - start, 700u) << "a key waits";
  platform::RemoveWaitReadyCheck(CallerByteWaiting);
}

}  // namespace
