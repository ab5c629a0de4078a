// The waits: one poll on the wake-up descriptor and the event sources'
// descriptors, until the earliest deadline; a recording source shows what
// the wait asks of its sources, in order.
#include "platform/pc/idle.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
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
    source.after_block = [](void* self) { Of(self).trace.push_back("after"); };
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

TEST_F(IdleTest, WakeFromAnotherThreadEndsAWaitWithNoDeadline) {
  std::thread device([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    platform::WakeIdle();
  });
  platform::WaitForEvent(platform::kWaitForever);
  device.join();
  EXPECT_EQ(recorder_.trace, (Trace{"before", "service", "fd", "after", "service"}));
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
  EXPECT_EQ(recorder_.trace, (Trace{"before", "service", "fd", "read k", "after", "service"}));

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
  EXPECT_EQ(recorder_.trace, (Trace{"before", "service", "fd", "hung up", "after", "service"}));
}

TEST_F(IdleTest, SomethingWaitingEndsTheWaitWithoutBlocking) {
  recorder_.waiting = true;
  platform::WaitForEvent(platform::kWaitForever);
  EXPECT_EQ(recorder_.trace, (Trace{"before", "service", "service"}));
  EXPECT_EQ(platform::WaitsBlockedSoFar(), 0u);
}

TEST_F(IdleTest, TimeSliceAsksForNoDescriptorAndReturnsByTheNextTick) {
  ASSERT_EQ(write(pipe_[1], "k", 1), 1);  // readable all along: it must not end the slice at once, for ever
  platform::ReleaseTimeSlice();
  EXPECT_EQ(recorder_.trace, (Trace{"before", "service"}));
}

// On the virtual clock a wait moves the clock by the time it would sleep: to
// the earlier of its own deadline and a source's, at most to the next second
// (the device threads run in real time); not at all while a key or a
// caller's byte is already waiting.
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

// IRQ 5 has no device thread: only the waiting program can take it.
constexpr int kIrq = 5;
uint64_t g_handled_at_ms = 0;
void RecordingHandler() {
  g_handled_at_ms = platform::MonotonicMs();
  platform::MachineState<platform::PortIoState>().pic.SetRequestLine(kIrq, false);
  platform::outb(platform::kPicCommandPort, platform::kPicEndOfInterrupt);
}

// A device's thread runs in real time and a loaded machine may not have run
// the handler of what it raised yet: a wait on the virtual clock takes the
// interrupt itself before time moves, or a key wait could time out with the
// caller's byte in the UART. Not while interrupts are disabled.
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
  platform::WaitForEvent(200);
  EXPECT_EQ(g_handled_at_ms, start + 200) << "taken as the second wait began";
  EXPECT_EQ(platform::MonotonicMs(), start + 400);

  platform::MachineState<platform::PortIoState>().pic.SetRequestLine(kIrq, true);
  platform::DelayMs(100);
  EXPECT_EQ(g_handled_at_ms, start + 400) << "a pause takes it too";
}

}  // namespace
