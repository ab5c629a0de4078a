// Receiving: the interrupt fills the ring, the program reads it in order,
// XON and XOFF steer output and never reach the ring.
#include <gtest/gtest.h>

#include <functional>

#include "platform/pc/clock.h"
#include "serial_test_fixture.h"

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
// in the UART when it acknowledged. With COM1 alone on IRQ 4 the test's
// pass of the port is all that fills the FIFO.
int Interrupts = 0;
int AcknowledgedWithBytesLeft = 0;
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

// A send held by XOFF, the caller's next move made from the send wait's
// passes: the wait has seen the pause and held the byte twice round before
// the caller acts.
class PausedSendTest : public SerialDriverTest {
 protected:
  void SendWhilePaused(std::function<void()> caller_acts) {
    OpenCom1();
    Line(1).Type("\x13");
    Settle();
    Passes = 0;
    SentBeforeTheCallerActed = "unset";
    CallerActs = std::move(caller_acts);
    TheLine = &Line(1);
    SetSendWaitWatch([] {
      if (++Passes != 2) return;
      SentBeforeTheCallerActed = TheLine->TakeSent();
      CallerActs();
    });
    PortSend('x');
    SetSendWaitWatch(nullptr);
    EXPECT_GE(Passes, 2) << "XOFF should hold the byte";
    EXPECT_EQ(SentBeforeTheCallerActed, "");
    Settle();
    EXPECT_EQ(Line(1).TakeSent(), "x");
  }
  static inline int Passes = 0;
  static inline std::string SentBeforeTheCallerActed;
  static inline std::function<void()> CallerActs;
  static inline platform::MemoryLine* TheLine = nullptr;
};

TEST_F(PausedSendTest, XonResumesAndNeitherReachesTheRing) {
  SendWhilePaused([] { TheLine->Type("\x11"); });
  EXPECT_EQ(DrainRing(), "");
}

TEST_F(PausedSendTest, AnyOtherByteResumesAndIsStored) {
  SendWhilePaused([] { TheLine->Type("k"); });
  EXPECT_EQ(DrainRing(), "k");
}

TEST_F(PausedSendTest, CarrierLossEndsThePause) {
  SendWhilePaused([] { TheLine->SetCarrier(false); });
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
