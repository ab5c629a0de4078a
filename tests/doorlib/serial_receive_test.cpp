// Receiving: the interrupt fills the ring, the program reads it in order,
// XON and XOFF steer output and never reach the ring.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/pc/clock.h"
#include "serial_test_fixture.h"
#include "support/virtual_clock.h"

namespace {

std::string Pattern(size_t count, size_t start = 0) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) {
    const auto byte = static_cast<char>('A' + (start + i) % 26);
    bytes.push_back(byte);
  }
  return bytes;
}

TEST_F(SerialDriverTest, EmptyRingReads255AndHasNoInput) {
  OpenCom1();
  Settle();
  EXPECT_FALSE(PortHasInput());
  EXPECT_EQ(PortRead(), 255);
}

TEST_F(SerialDriverTest, RingReadsInOrderAcrossItsWrap) {
  OpenCom1();
  std::string received;
  // 3 x 500 bytes: the indexes pass 1023 and wrap; the last chunk ends below
  // the FIFO trigger, so the character time-out delivers its tail.
  for (int chunk = 0; chunk < 3; ++chunk) {
    Line(1).Type(Pattern(500, static_cast<size_t>(chunk) * 500));
    Settle();
    received += DrainRing();
  }
  EXPECT_EQ(received, Pattern(1500));
}

// Wraps the driver's handler: counts interrupts and whether any left bytes
// in the UART when it acknowledged. With COM1 alone on IRQ 4 its own I/O
// thread runs the handler, and that thread is also what fills the FIFO, so
// nothing can arrive while the handler runs.
std::atomic<int> Interrupts{0};
std::atomic<int> AcknowledgedWithBytesLeft{0};
void CheckingHandler() {
  ReceiveInterrupt();
  ++Interrupts;
  if (platform::inb(0x3FD) & 0x01) ++AcknowledgedWithBytesLeft;
}

TEST_F(SerialDriverTest, OneInterruptDrainsTheUartBeforeItIsAcknowledged) {
  UseOnlyCom1();
  OpenCom1();
  Interrupts = 0;
  AcknowledgedWithBytesLeft = 0;
  platform::SetIntVec(0x0C, CheckingHandler);
  Line(1).Type(Pattern(800));
  Settle();
  EXPECT_EQ(DrainRing(), Pattern(800));
  EXPECT_EQ(AcknowledgedWithBytesLeft, 0);
  EXPECT_LE(Interrupts, 800 / 14 + 1) << "with the FIFO at 14, an interrupt takes 14 bytes or more";
}

TEST_F(SerialDriverTest, FullRingDropsTheNewByte) {
  OpenCom1();
  Line(1).Type(Pattern(1100));
  Settle();
  EXPECT_EQ(DrainRing(), Pattern(1023));
}

TEST_F(SerialDriverTest, ByteOf255IsStoredLikeAnyOther) {
  OpenCom1();
  Line(1).Type(std::string("\xFF", 1));
  Settle();
  ASSERT_TRUE(PortHasInput());
  EXPECT_EQ(PortRead(), 255);
  EXPECT_FALSE(PortHasInput());
}

// A send held by XOFF runs on its own thread while the test plays the caller,
// on the real clock: the virtual one would run the hold out at once.
class PausedSendTest : public SerialDriverTest {
 protected:
  void StartPausedSend() {
    test_support::UseRealClock();
    OpenCom1();
    Line(1).Type("\x13");
    Settle();
    WaitPasses = 0;
    SetSendWaitWatch([] { ++WaitPasses; });
    sender_ = std::thread([this] {
      PortSend('x');
      done_ = true;
    });
    // Twice round the send's wait: it has seen the pause and held the byte.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (WaitPasses < 2 && !done_ && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    Settle();
    ASSERT_FALSE(done_) << "XOFF should hold the byte";
    ASSERT_GE(WaitPasses, 2) << "the send never waited";
    EXPECT_EQ(Line(1).TakeSent(), "");
  }
  void ExpectSendFinishes() {
    sender_.join();
    Settle();
    EXPECT_EQ(Line(1).TakeSent(), "x");
  }
  void TearDown() override {
    if (sender_.joinable()) {
      Line(1).SetCarrier(false);
      sender_.join();
    }
    SetSendWaitWatch(nullptr);
    SerialDriverTest::TearDown();
  }
  std::thread sender_;
  std::atomic<bool> done_{false};
  static inline std::atomic<int> WaitPasses{0};
};

TEST_F(PausedSendTest, XonResumesAndNeitherReachesTheRing) {
  StartPausedSend();
  Line(1).Type("\x11");
  ExpectSendFinishes();
  EXPECT_EQ(DrainRing(), "");
}

TEST_F(PausedSendTest, AnyOtherByteResumesAndIsStored) {
  StartPausedSend();
  Line(1).Type("k");
  ExpectSendFinishes();
  EXPECT_EQ(DrainRing(), "k");
}

TEST_F(PausedSendTest, CarrierLossEndsThePause) {
  StartPausedSend();
  Line(1).SetCarrier(false);
  ExpectSendFinishes();
}

// A caller who sends XOFF and nothing more must not hold the door for good:
// after as long as the key wait gives a silent caller, it is gone.
TEST_F(SerialDriverTest, RegressionXoffAloneHeldTheDoorForGood) {
  OpenCom1();
  Line(1).Type("\x13");
  Settle();
  const uint16_t before = platform::BiosTickCount();
  PortSend('x');
  const uint16_t held = static_cast<uint16_t>(platform::BiosTickCount() - before);
  EXPECT_GE(held, 3332) << "held for the inactivity limit, 183 s";
  EXPECT_LE(held, 3332 + 18);
  EXPECT_FALSE(CarrierPresent()) << "the caller counts as gone";
  const uint16_t gone = platform::BiosTickCount();
  PortSend('y');
  EXPECT_EQ(platform::BiosTickCount(), gone) << "later bytes do not wait";
  Settle();
  EXPECT_EQ(Line(1).TakeSent(), "");
}

TEST_F(SerialDriverTest, FlowBytesAmongDataAreFilteredOut) {
  OpenCom1();
  Line(1).Type(
      "a\x13"
      "b\x11"
      "c\x13");
  Settle();
  EXPECT_EQ(DrainRing(), "abc");
  // The last byte was an XOFF: output is paused again (the pause wait needs carrier).
  Line(1).SetCarrier(false);
  PortSend('z');
  Settle();
  EXPECT_EQ(Line(1).TakeSent(), "z");
}

TEST_F(SerialDriverTest, OpenClearsThePausedFlagItStartsWith) {
  // OutputPaused starts true; an open port must send at once.
  OpenCom1();
  const uint16_t before = platform::BiosTickCount();
  Send("hi");
  Settle();
  EXPECT_EQ(Line(1).TakeSent(), "hi");
  EXPECT_EQ(platform::BiosTickCount(), before) << "no waiting";
}

}  // namespace
