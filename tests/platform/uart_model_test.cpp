// The 16550 and 8259 models alone, at register level: no threads, the time
// given by the test.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/pic8259.h"
#include "platform/pc/uart16550.h"

namespace {

using platform::Pic8259;
using platform::Uart16550;

class UartModelTest : public ::testing::Test {
 protected:
  void SetUp() override { pic_.WriteMask(0x00); }

  bool IrqRaised() { return (pic_.ReadCommand() & 0x10) != 0; }
  void ReceiveText(const std::string& text, uint64_t now_ns = 0) {
    uart_.Receive(reinterpret_cast<const uint8_t*>(text.data()), text.size(), now_ns);
  }
  // 38400 8N1, FIFO at the given trigger, receive interrupt on, OUT2 on.
  void SetUpLikeTheDriver(uint8_t fifo_control) {
    uart_.Write(Uart16550::kLcr, 0x83, 0);
    uart_.Write(0, 3, 0);
    uart_.Write(1, 0, 0);
    uart_.Write(Uart16550::kLcr, 0x03, 0);
    uart_.Write(Uart16550::kMcr, 0x0B, 0);
    uart_.Write(Uart16550::kIer, 0x01, 0);
    uart_.Write(Uart16550::kIir, fifo_control, 0);
  }

  Pic8259 pic_;
  Uart16550 uart_{pic_.Line(4)};
};

TEST_F(UartModelTest, DlabSwitchesOffsetsZeroAndOneToTheDivisor) {
  uart_.Write(Uart16550::kIer, 0x05, 0);
  uart_.Write(Uart16550::kLcr, 0x80, 0);
  uart_.Write(0, 0x80, 0);
  uart_.Write(1, 0x01, 0);
  EXPECT_EQ(uart_.Read(0, 0), 0x80);
  EXPECT_EQ(uart_.Read(1, 0), 0x01);
  uart_.Write(Uart16550::kLcr, 0x1A, 0);
  EXPECT_EQ(uart_.Read(Uart16550::kIer, 0), 0x05) << "IER kept";
  EXPECT_EQ(uart_.Format().rate_bps, 300u);
  EXPECT_EQ(uart_.Format().data_bits, 7);
  EXPECT_EQ(uart_.Format().parity, 'E');
}

struct TriggerCase {
  uint8_t fifo_control;
  size_t trigger_bytes;
};

class UartTriggerTest : public UartModelTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(UartTriggerTest, ReceiveInterruptAtTheTriggerLevel) {
  const TriggerCase c = GetParam();
  SetUpLikeTheDriver(c.fifo_control);
  ReceiveText(std::string(c.trigger_bytes - 1, 'a'));
  EXPECT_FALSE(IrqRaised());
  EXPECT_EQ(uart_.Read(Uart16550::kIir, 0), 0xC1);
  ReceiveText("b");
  EXPECT_TRUE(IrqRaised());
  EXPECT_EQ(uart_.Read(Uart16550::kIir, 0), 0xC4);
  for (size_t i = 0; i < c.trigger_bytes; ++i) uart_.Read(0, 0);
  EXPECT_FALSE(IrqRaised());
  EXPECT_EQ(uart_.Read(Uart16550::kLsr, 0) & Uart16550::kDataReady, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, UartTriggerTest,
                         ::testing::Values(TriggerCase{0x01, 1}, TriggerCase{0x41, 4}, TriggerCase{0x81, 8},
                                           TriggerCase{0xC1, 14}));

TEST_F(UartModelTest, CharacterTimeoutAfterFourCharacterTimes) {
  SetUpLikeTheDriver(0xC1);
  const uint64_t character_ns = uart_.CharacterTimeNs();
  EXPECT_EQ(character_ns, uint64_t{10} * 3 * 1'000'000'000 / 115200) << "10 bits at 38400";
  ReceiveText("ab", 1000);
  uart_.CheckTimeout(1000 + 4 * character_ns - 1);
  EXPECT_FALSE(IrqRaised());
  uart_.CheckTimeout(1000 + 4 * character_ns);
  EXPECT_TRUE(IrqRaised());
  EXPECT_EQ(uart_.Read(Uart16550::kIir, 0), 0xCC);
  EXPECT_EQ(uart_.Read(0, 2000), 'a');
  EXPECT_FALSE(IrqRaised()) << "a read restarts the time-out";
  EXPECT_EQ(uart_.TimeoutDeadline(), 2000 + 4 * character_ns);
  EXPECT_EQ(uart_.Read(0, 3000), 'b');
  EXPECT_FALSE(uart_.TimeoutDeadline().has_value());
}

TEST_F(UartModelTest, InterruptReachesThe8259OnlyWithOut2) {
  SetUpLikeTheDriver(0x01);
  uart_.Write(Uart16550::kMcr, 0x03, 0);
  ReceiveText("a");
  EXPECT_FALSE(IrqRaised());
  EXPECT_EQ(uart_.Read(Uart16550::kIir, 0) & 0x0F, 0x04) << "pending inside the chip";
  uart_.Write(Uart16550::kMcr, 0x0B, 0);
  EXPECT_TRUE(IrqRaised());
}

TEST_F(UartModelTest, FullFifoOverrunsAndLineStatusReadClearsIt) {
  SetUpLikeTheDriver(0xC1);
  ReceiveText(std::string(17, 'x'));
  EXPECT_EQ(uart_.ReceiveRoom(), 0u);
  const uint8_t status = uart_.Read(Uart16550::kLsr, 0);
  EXPECT_EQ(status & (Uart16550::kOverrun | Uart16550::kDataReady), Uart16550::kOverrun | Uart16550::kDataReady);
  EXPECT_EQ(uart_.Read(Uart16550::kLsr, 0) & Uart16550::kOverrun, 0);
}

TEST_F(UartModelTest, WithoutFifoOneByteIsHeld) {
  SetUpLikeTheDriver(0x00);
  EXPECT_EQ(uart_.ReceiveRoom(), 1u);
  ReceiveText("a");
  EXPECT_EQ(uart_.Read(Uart16550::kIir, 0), 0x04) << "no FIFO bits";
}

TEST_F(UartModelTest, SwitchingTheFifoClearsIt) {
  SetUpLikeTheDriver(0xC1);
  ReceiveText("abc");
  uart_.Write(Uart16550::kIir, 0xC1, 0);
  EXPECT_NE(uart_.Read(Uart16550::kLsr, 0) & Uart16550::kDataReady, 0) << "same setting: kept";
  uart_.Write(Uart16550::kIir, 0x00, 0);
  EXPECT_EQ(uart_.Read(Uart16550::kLsr, 0) & Uart16550::kDataReady, 0);
}

TEST_F(UartModelTest, HoldingRegisterEmptiesIntoTheOutputQueue) {
  SetUpLikeTheDriver(0xC1);
  uart_.Write(0, 'h', 0);
  uart_.Write(0, 'i', 0);
  EXPECT_EQ(uart_.Read(Uart16550::kLsr, 0) & 0x60, 0x20) << "THR empty, transmitter busy";
  EXPECT_EQ(uart_.Output(), "hi");
  uart_.OutputSent(2);
  EXPECT_EQ(uart_.Read(Uart16550::kLsr, 0) & 0x60, 0x60);
}

TEST_F(UartModelTest, BackedUpQueueHoldsTheRegisterFullAndLosesFurtherWrites) {
  SetUpLikeTheDriver(0xC1);
  for (size_t i = 0; i < Uart16550::kOutputQueueBytes; ++i) uart_.Write(0, 'q', 0);
  EXPECT_EQ(uart_.Read(Uart16550::kLsr, 0) & Uart16550::kThrEmpty, 0);
  uart_.Write(0, 'z', 0);
  EXPECT_EQ(uart_.Output(), std::string(Uart16550::kOutputQueueBytes, 'q'));
  uart_.OutputSent(1);
  EXPECT_NE(uart_.Read(Uart16550::kLsr, 0) & Uart16550::kThrEmpty, 0);
}

// A run of data register writes leaves the chip as the same writes one by
// one would: the bytes up to the queue's end taken, the rest lost, and no
// run at all into the divisor latch.
TEST_F(UartModelTest, RunOfDataWritesTakesWhatTheQueueHolds) {
  SetUpLikeTheDriver(0xC1);
  const std::string most(Uart16550::kOutputQueueBytes - 2, 'q');
  EXPECT_EQ(uart_.WriteDataRun(reinterpret_cast<const uint8_t*>(most.data()), most.size()), most.size());
  EXPECT_NE(uart_.Read(Uart16550::kLsr, 0) & Uart16550::kThrEmpty, 0);
  EXPECT_EQ(uart_.WriteDataRun(reinterpret_cast<const uint8_t*>("abcd"), 4), 2u);
  EXPECT_EQ(uart_.Read(Uart16550::kLsr, 0) & Uart16550::kThrEmpty, 0);
  EXPECT_EQ(uart_.Output(), most + "ab");
  uart_.OutputSent(most.size() + 2);
  uart_.Write(Uart16550::kLcr, 0x83, 0);
  EXPECT_EQ(uart_.WriteDataRun(reinterpret_cast<const uint8_t*>("x"), 1), 0u) << "DLAB set: the divisor, not data";
}

TEST_F(UartModelTest, ModemStatusDeltasAndTheirInterrupt) {
  SetUpLikeTheDriver(0xC1);
  uart_.Write(Uart16550::kIer, 0x09, 0);
  uart_.SetModemInputs({.cts = true, .dsr = true, .ring = false, .carrier = true});
  EXPECT_EQ(uart_.Read(Uart16550::kIir, 0), 0xC0) << "modem status interrupt";
  EXPECT_EQ(uart_.Read(Uart16550::kMsr, 0), 0xB0 | 0x0B);
  EXPECT_EQ(uart_.Read(Uart16550::kMsr, 0), 0xB0) << "deltas cleared by the read";
  EXPECT_FALSE(IrqRaised());
  uart_.SetModemInputs({.cts = true, .dsr = true, .ring = false, .carrier = false});
  EXPECT_EQ(uart_.Read(Uart16550::kMsr, 0), 0x30 | 0x08);
}

TEST(Pic8259Test, MaskPriorityAndEndOfInterrupt) {
  Pic8259 pic;
  EXPECT_EQ(pic.ReadMask(), 0xB8);
  pic.SetRequestLine(4, true);
  pic.SetRequestLine(3, true);
  EXPECT_FALSE(pic.Acknowledge().has_value()) << "both masked at boot";
  pic.WriteMask(0xA0);
  EXPECT_EQ(pic.Acknowledge(), 0x0B) << "IRQ 3 before IRQ 4";
  EXPECT_FALSE(pic.HasDeliverable()) << "IRQ 4 waits behind IRQ 3 in service";
  pic.SetRequestLine(3, false);
  pic.WriteCommand(0x20);
  EXPECT_EQ(pic.Acknowledge(), 0x0C);
  pic.WriteCommand(0x20);
  EXPECT_TRUE(pic.HasDeliverable()) << "a line still high is delivered again";
  pic.WriteMask(0xB8);
  EXPECT_FALSE(pic.HasDeliverable());
}

}  // namespace
