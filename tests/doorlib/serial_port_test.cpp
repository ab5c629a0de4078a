// Opening, setting up and closing the port: the table of ports, the vector
// and 8259 mask, the divisor and line control, and what a close leaves.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "serial_test_fixture.h"
#include "support/com_ports.h"

namespace {

struct PortCase {
  int16_t port;
  uint16_t base;
  uint8_t vector;
  uint8_t mask_bit;
};

class PortTableTest : public SerialDriverTest, public ::testing::WithParamInterface<PortCase> {};

void StandInHandler() {}

TEST_P(PortTableTest, OpenHooksTheVectorAndUnmasksTheIrqAndCloseUndoesIt) {
  const PortCase c = GetParam();
  platform::SetIntVec(c.vector, StandInHandler);
  const uint8_t mask_before = platform::inb(0x21);
  ASSERT_NE(mask_before & c.mask_bit, 0);

  PortOpen(c.port);
  EXPECT_EQ(platform::GetIntVec(c.vector), &ReceiveInterrupt);
  EXPECT_EQ(platform::inb(0x21), mask_before & ~c.mask_bit);
  EXPECT_EQ(platform::inb(c.base + 4) & 0x0B, 0x0B) << "DTR, RTS and OUT2";
  EXPECT_EQ(platform::inb(c.base + 1), 0x01) << "received-data interrupt only";
  EXPECT_EQ(platform::inb(c.base + 2) & 0xC0, 0xC0) << "FIFO on";

  PortClose();
  EXPECT_EQ(platform::GetIntVec(c.vector), &StandInHandler);
  EXPECT_EQ(platform::inb(0x21), mask_before);
  EXPECT_EQ(platform::inb(c.base + 1), 0x00);
  EXPECT_EQ(platform::inb(c.base + 4) & 0x0B, 0x01) << "only DTR stays raised";
  EXPECT_EQ(platform::inb(c.base + 2) & 0xC0, 0x00) << "FIFO off";
  EXPECT_TRUE(Line(c.port).Dtr());
  EXPECT_FALSE(Line(c.port).Rts());
}

INSTANTIATE_TEST_SUITE_P(Com1To4, PortTableTest,
                         ::testing::Values(PortCase{1, 0x3F8, 0x0C, 0x10}, PortCase{2, 0x2F8, 0x0B, 0x08},
                                           PortCase{3, 0x3E8, 0x0C, 0x10}, PortCase{4, 0x2E8, 0x0B, 0x08}));

TEST_F(SerialDriverTest, PortOutsideOneToFourChangesNothing) {
  for (int16_t port : {0, 5, -1}) {
    const auto vector_b = platform::GetIntVec(0x0B);
    const auto vector_c = platform::GetIntVec(0x0C);
    PortOpen(port);
    PortSetLine(38400, 8, 0, 1);
    PortSend('x');
    EXPECT_EQ(platform::GetIntVec(0x0B), vector_b) << port;
    EXPECT_EQ(platform::GetIntVec(0x0C), vector_c) << port;
    EXPECT_EQ(platform::inb(0x21), 0xB8) << port;
    EXPECT_FALSE(CarrierPresent()) << port;
    for (uint16_t base : {0x3F8, 0x2F8, 0x3E8, 0x2E8}) {
      EXPECT_EQ(platform::inb(base + 4), 0x00) << "no DTR raised on " << base;
      EXPECT_EQ(platform::inb(base + 3), 0x00) << "no format set on " << base;
    }
  }
  Settle();
  EXPECT_EQ(Line(1).TakeSent(), "");
}

TEST_F(SerialDriverTest, SecondOpenKeepsTheFirstPortAndItsSavedVector) {
  const auto original = platform::GetIntVec(0x0C);
  PortOpen(1);
  PortOpen(2);
  EXPECT_NE(platform::GetIntVec(0x0B), &ReceiveInterrupt);
  EXPECT_EQ(platform::inb(0x21) & 0x08, 0x08) << "IRQ 3 stays masked";
  PortOpen(1);  // would save ReceiveInterrupt itself as the old handler
  PortClose();
  EXPECT_EQ(platform::GetIntVec(0x0C), original);
}

struct LineCase {
  int32_t rate;
  int16_t data_bits, parity, stop_bits;
  uint16_t divisor;
  uint8_t lcr;
};

class SetLineTest : public SerialDriverTest, public ::testing::WithParamInterface<LineCase> {};

// Each case starts from 9600 8N1 (divisor 12, LCR 03h).
TEST_P(SetLineTest, ProgramsDivisorAndLineControlIndependently) {
  const LineCase c = GetParam();
  PortOpen(1);
  PortSetLine(9600, 8, 0, 1);
  PortSetLine(c.rate, c.data_bits, c.parity, c.stop_bits);
  EXPECT_EQ(Divisor(0x3F8), c.divisor);
  EXPECT_EQ(platform::inb(0x3FB), c.lcr);
}

INSTANTIATE_TEST_SUITE_P(RatesAndFormats, SetLineTest,
                         ::testing::Values(LineCase{38400, 8, 0, 1, 3, 0x03}, LineCase{300, 7, 1, 1, 384, 0x1A},
                                           LineCase{2400, 8, 2, 2, 48, 0x0F}, LineCase{115200, 5, 0, 1, 1, 0x00},
                                           LineCase{19200, 9, 0, 1, 6, 0x03},    // bad format: the new rate stays
                                           LineCase{57600, 8, 3, 1, 2, 0x03},    // bad parity
                                           LineCase{57600, 8, 0, 3, 2, 0x03},    // bad stop bits
                                           LineCase{0, 7, 2, 1, 12, 0x0A},       // rate 0: old rate, new format
                                           LineCase{230400, 8, 0, 1, 12, 0x03},  // divisor would be 0
                                           LineCase{-2400, 8, 0, 1, 12, 0x03}));

TEST_F(SerialDriverTest, RateAndFormatReachTheLine) {
  OpenCom1();
  Settle();
  const platform::LineFormat format = Line(1).LastFormat();
  EXPECT_EQ(format.rate_bps, 38400u);
  EXPECT_EQ(format.data_bits, 8);
  EXPECT_EQ(format.parity, 'N');
  EXPECT_EQ(format.stop_bits, 1);
}

TEST_F(SerialDriverTest, FifoTriggerLevels) {
  PortOpen(1);
  for (auto [level, fifo_bits] : {std::pair{1, 0xC0}, {4, 0xC0}, {8, 0xC0}, {14, 0xC0}, {0, 0x00}, {7, 0x00}}) {
    PortSetFifo(static_cast<int16_t>(level));
    EXPECT_EQ(platform::inb(0x3FA) & 0xC0, fifo_bits) << level;
  }
}

TEST_F(SerialDriverTest, CarrierFollowsTheLineAndIsAbsentWithNoPortOpen) {
  EXPECT_FALSE(CarrierPresent());
  OpenCom1();
  EXPECT_TRUE(CarrierPresent());
  Line(1).SetCarrier(false);
  EXPECT_FALSE(CarrierPresent());
  PortClose();
  Line(1).SetCarrier(true);
  EXPECT_FALSE(CarrierPresent());
}

TEST_F(SerialDriverTest, Door32HandleBecomesTheLineOfCom1) {
  // The handle is a socket of the test's own: any other number may be a
  // descriptor the platform opened for itself, which the line would take.
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const std::string handle = "fd:" + std::to_string(pair[0]);
  DoorSession().Door32CommType = 2;
  DoorSession().Door32Handle = pair[0];
  test_support::AttachComLine(1, nullptr);  // no test line: COM1 opens its configured line
  unsetenv("DOOR_COM1");
  PortOpen(1);
  EXPECT_EQ(platform::ComLineSetting(1), handle);
  EXPECT_TRUE(CarrierPresent()) << "the line is the handed socket";
  setenv("DOOR_COM1", "telnet:door32", 1);
  EXPECT_EQ(platform::ComLineSetting(1), "telnet:" + handle);
  unsetenv("DOOR_COM1");
  PortClose();
  test_support::AttachComLine(1, nullptr);  // the line closes its end
  close(pair[1]);
}

}  // namespace
