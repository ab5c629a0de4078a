// The waits: one poll on the wake-up descriptor and the event sources'
// descriptors, until the earliest deadline; a recording source shows what
// the wait asks of its sources, in order.
#include "platform/pc/idle.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine_state.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/portio.h"
#include "platform/pc/portio_state.h"
#include "support/keyboard_script.h"
#include "support/virtual_clock.h"
#include "support/virtual_pc.h"

namespace {

// A source on one end of a pipe that records what the wait asks of it.
struct RecordingSource {
  int read_fd = -1;
  int write_fd = -1;  // polled while holding
  bool holding = false;
  bool waiting = false;
  uint32_t due_ms = platform::kNothingDue;
  std::vector<std::string> trace;

  platform::EventSource Source() {
    platform::EventSource source;
    source.context = this;
    source.service = [](void* self) { Of(self).trace.push_back("service"); };
    source.ready = [](void* self) { return Of(self).waiting; };
    source.before_block = [](void* self) { Of(self).trace.push_back("before"); };
    source.read_fd = [](void* self) {
      Of(self).trace.push_back("fd");
      return Of(self).read_fd;
    };
    source.on_readable = [](void* self) {
      char byte = 0;
      Of(self).trace.push_back(read(Of(self).read_fd, &byte, 1) == 1 ? std::string("read ") + byte : "hung up");
    };
    source.write_fd = [](void* self) { return Of(self).holding ? Of(self).write_fd : -1; };
    source.on_writable = [](void* self) {
      Of(self).trace.push_back("written");
      Of(self).holding = false;
    };
    source.ms_until_due = [](void* self) { return Of(self).due_ms; };
    return source;
  }
  static RecordingSource& Of(void* self) { return *static_cast<RecordingSource*>(self); }
};

class IdleTest : public VirtualPcTest {
 protected:
  void SetUp() override {
    VirtualPcTest::SetUp();
    test_support::UseRealClock();
    ASSERT_EQ(pipe2(pipe_, O_CLOEXEC), 0);
    recorder_.read_fd = pipe_[0];
    id_ = platform::AddEventSource(recorder_.Source());
  }
  void TearDown() override {
    platform::RemoveEventSource(id_);
    close(pipe_[0]);
    if (pipe_[1] >= 0) close(pipe_[1]);
    VirtualPcTest::TearDown();
  }
  int pipe_[2] = {-1, -1};
  RecordingSource recorder_;
  platform::EventSourceId id_ = 0;
};

using Trace = std::vector<std::string>;

void WakeFromHandler(int) { platform::WakeIdle(); }

TEST_F(IdleTest, WakeFromASignalHandlerEndsAWaitWithNoDeadline) {
  struct sigaction action {};
  struct sigaction saved {};
  action.sa_handler = WakeFromHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ASSERT_EQ(sigaction(SIGALRM, &action, &saved), 0);
  itimerval once{};
  once.it_value.tv_usec = 20'000;
  ASSERT_EQ(setitimer(ITIMER_REAL, &once, nullptr), 0);
  platform::WaitForEvent(platform::kWaitForever);
  sigaction(SIGALRM, &saved, nullptr);
  EXPECT_EQ(recorder_.trace, (Trace{"before", "service", "fd", "service"}));
}

TEST_F(IdleTest, WakeBeforeTheWaitIsNotLost) {
  platform::WakeIdle();
  platform::WakeIdle();
  platform::WaitForEvent(platform::kWaitForever);
  EXPECT_EQ(platform::WaitsBlockedSoFar(), 1u);
}

TEST_F(IdleTest, ReadableDescriptorIsTakenByItsSourceOnlyWhileRegistered) {
  ASSERT_EQ(write(pipe_[1], "k", 1), 1);
  platform::WaitForEvent(platform::kWaitForever);
  EXPECT_EQ(recorder_.trace, (Trace{"before", "service", "fd", "read k", "service"}));

  platform::RemoveEventSource(id_);
  recorder_.trace.clear();
  ASSERT_EQ(write(pipe_[1], "j", 1), 1);
  platform::WaitForEvent(0);
  EXPECT_EQ(recorder_.trace, Trace{}) << "a source removed is asked nothing";
}

TEST_F(IdleTest, HungUpDescriptorIsTheSourcesToHandle) {
  close(pipe_[1]);
  pipe_[1] = -1;
  platform::WaitForEvent(platform::kWaitForever);
  EXPECT_EQ(recorder_.trace, (Trace{"before", "service", "fd", "hung up", "service"}));
}

TEST_F(IdleTest, SomethingWaitingEndsTheWaitWithoutBlocking) {
  recorder_.waiting = true;
  platform::WaitForEvent(platform::kWaitForever);
  EXPECT_EQ(recorder_.trace, (Trace{"before", "service", "service"}));
  EXPECT_EQ(platform::WaitsBlockedSoFar(), 0u);
}

// A send wait's time slice takes what a source's descriptor brings (a
// caller's XON, a line that takes output again) and returns; with nothing,
// it returns by the next tick.
TEST_F(IdleTest, TimeSliceTakesWhatASourceHasAndReturnsByTheNextTick) {
  ASSERT_EQ(write(pipe_[1], "k", 1), 1);
  platform::ReleaseTimeSlice();
  EXPECT_EQ(recorder_.trace, (Trace{"before", "fd", "read k", "service"}));
  recorder_.trace.clear();
  platform::ReleaseTimeSlice();
  EXPECT_EQ(recorder_.trace, (Trace{"before", "fd", "service"}));
}

// Output a source's descriptor did not take is polled for writability only
// while the source holds some, and handed on once it is writable.
TEST_F(IdleTest, HeldOutputIsHandedOnOnceTheDescriptorTakesIt) {
  recorder_.write_fd = pipe_[1];
  platform::WaitForEvent(0);
  EXPECT_EQ(recorder_.trace, (Trace{"before", "service", "fd", "service"})) << "nothing held: not polled";
  recorder_.trace.clear();
  recorder_.holding = true;
  platform::WaitForEvent(platform::kWaitForever);
  EXPECT_EQ(recorder_.trace, (Trace{"before", "service", "fd", "written", "service"}));
  EXPECT_FALSE(recorder_.holding);
}

// A wait for one descriptor of its own (a child's end, a caller connecting)
// services the sources and takes what theirs bring meanwhile.
TEST_F(IdleTest, WaitUntilReadableEndsAtItsDescriptorAndTakesTheSourcesAlong) {
  int other[2] = {-1, -1};
  ASSERT_EQ(pipe2(other, O_CLOEXEC), 0);
  ASSERT_EQ(write(pipe_[1], "k", 1), 1);
  ASSERT_EQ(write(other[1], "x", 1), 1);
  platform::WaitUntilReadable(other[0]);
  EXPECT_EQ(recorder_.trace, (Trace{"before", "service", "fd", "read k"}));
  close(other[0]);
  close(other[1]);
}

// On the virtual clock a wait moves the clock by the time it would sleep: to
// the earlier of its own deadline and a source's, at most to the next second
// of the time of day; not at all while a key or a caller's byte is already
// waiting.
TEST_F(VirtualPcTest, EventWaitSleepsToTheEarliestDeadlineUnlessSomethingWaits) {
  test_support::UseVirtualClock({12, 0, 0, 30});
  RecordingSource recorder;
  const platform::EventSourceId id = platform::AddEventSource(recorder.Source());
  const uint64_t start = platform::MonotonicMs();
  platform::WaitForEvent(200);
  EXPECT_EQ(platform::MonotonicMs() - start, 200u) << "the wait's own deadline";
  platform::WaitForEvent(60'000);
  EXPECT_EQ(platform::MonotonicMs() - start, 700u) << "to the second: 12:00:01.00";
  recorder.due_ms = 50;
  platform::WaitForEvent(60'000);
  EXPECT_EQ(platform::MonotonicMs() - start, 750u) << "the source's deadline";

  recorder.waiting = true;
  platform::WaitForEvent(60'000);
  EXPECT_EQ(platform::MonotonicMs() - start, 750u) << "a source has something waiting";
  recorder.waiting = false;
  test_support::ScriptKeys("k");
  platform::WaitForEvent(60'000);
  EXPECT_EQ(platform::MonotonicMs() - start, 750u) << "a key waits";
  platform::RemoveEventSource(id);
}

// IRQ 5 has no device of its own here: the test raises it.
constexpr int kIrq = 5;
uint64_t g_handled_at_ms = 0;
void RecordingHandler() {
  g_handled_at_ms = platform::MonotonicMs();
  platform::MachineState<platform::PortIoState>().pic.SetRequestLine(kIrq, false);
  platform::outb(platform::kPicCommandPort, platform::kPicEndOfInterrupt);
}

// A wait on the virtual clock takes a raised interrupt before time moves, or
// a key wait could time out with the caller's byte in the UART; so does the
// program enabling interrupts again. Not while interrupts are disabled.
TEST_F(VirtualPcTest, RaisedInterruptIsTakenBeforeTheVirtualClockMoves) {
  test_support::UseVirtualClock({12, 0, 0, 0});
  platform::SetIntVec(platform::Pic8259::kVectorBase + kIrq, RecordingHandler);
  platform::outb(platform::kPicMaskPort, platform::inb(platform::kPicMaskPort) & ~(1u << kIrq));
  const uint64_t start = platform::MonotonicMs();
  g_handled_at_ms = 0;

  platform::DisableInterrupts();
  platform::MachineState<platform::PortIoState>().pic.SetRequestLine(kIrq, true);
  platform::WaitForEvent(200);
  EXPECT_EQ(g_handled_at_ms, 0u) << "interrupts disabled";
  platform::EnableInterrupts();
  EXPECT_EQ(g_handled_at_ms, start + 200) << "taken once interrupts are enabled";
  platform::WaitForEvent(200);
  EXPECT_EQ(platform::MonotonicMs(), start + 400);

  platform::MachineState<platform::PortIoState>().pic.SetRequestLine(kIrq, true);
  platform::DelayMs(100);
  EXPECT_EQ(g_handled_at_ms, start + 400) << "a pause takes it too";
}

}  // namespace
