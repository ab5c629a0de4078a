// Sending: CTS and the transmitter share one budget of 18 tick changes per
// byte; a byte that misses it is dropped; nothing is sent with no port open.
#include <gtest/gtest.h>

#include <string_view>

#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "serial_test_fixture.h"

namespace {

TEST_F(SerialDriverTest, BytesReachTheLineInOrder) {
  OpenCom1();
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  Send(all);
  Settle();
  EXPECT_EQ(Line(1).TakeSent(), all);
}

TEST_F(SerialDriverTest, WithCtsLowEachByteIsDroppedAfterAboutOneSecond) {
  OpenCom1();
  Line(1).SetCts(false);
  const uint16_t start = platform::BiosTickCount();
  PortSend('a');
  const uint16_t after_first = platform::BiosTickCount();
  PortSend('b');
  const uint16_t after_second = platform::BiosTickCount();
  EXPECT_EQ(static_cast<uint16_t>(after_first - start), 18);
  EXPECT_EQ(static_cast<uint16_t>(after_second - after_first), 18) << "each byte has its own budget";
  Line(1).SetCts(true);
  PortSend('c');
  Settle();
  EXPECT_EQ(Line(1).TakeSent(), "c");
}

// A string goes out whole in one access while nothing holds it up; with CTS
// low it still takes each byte's own budget; and once the caller has hung up,
// a send gives up at once instead of spending a second on every byte.
TEST_F(SerialDriverTest, StringsWaitLikeBytesAndGiveUpAtOnceWithoutCarrier) {
  OpenCom1();
  const std::string page(3000, 'p');
  PortSendString(reinterpret_cast<const uint8_t*>(page.data()), page.size());
  Settle();
  EXPECT_EQ(Line(1).TakeSent(), page);

  Line(1).SetCts(false);
  const uint16_t start = platform::BiosTickCount();
  PortSendString(reinterpret_cast<const uint8_t*>("ab"), 2);
  EXPECT_EQ(static_cast<uint16_t>(platform::BiosTickCount() - start), 36);

  Line(1).SetCarrier(false);
  const uint64_t hung_up_at = platform::MonotonicMs();
  PortSendString(reinterpret_cast<const uint8_t*>(page.data()), page.size());
  EXPECT_EQ(platform::MonotonicMs(), hung_up_at);
  Line(1).SetCts(true);
  Settle();
  EXPECT_EQ(Line(1).TakeSent(), "");
}

// The output operations' texts wait for the program's next wait and then go
// out together in their order, ahead of a byte sent on its own; 8 KB (more
// than a listing page) go out at once.
TEST_F(SerialDriverTest, GatheredTextsGoOutAtTheNextWaitAheadOfALoneByte) {
  OpenCom1();
  const auto gather = [](std::string_view text) {
    PortGather(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  };
  gather("one ");
  gather("two ");
  Settle();
  EXPECT_EQ(Line(1).TakeSent(), "") << "no wait yet";
  platform::WaitForEvent(0);
  Settle();
  EXPECT_EQ(Line(1).TakeSent(), "one two ");

  gather("three ");
  PortSend('!');
  Settle();
  EXPECT_EQ(Line(1).TakeSent(), "three !");

  const std::string page(8192, 'p');
  gather(page);
  Settle();
  EXPECT_EQ(Line(1).TakeSent(), page);
}

TEST_F(SerialDriverTest, StuckTransmitterDropsTheByteAfterTheBudget) {
  OpenCom1();
  Line(1).HoldTransmitter(true);
  // Fill the UART's output queue until the holding register stays full.
  std::string queued;
  while (platform::inb(0x3FD) & 0x20) {
    queued.push_back(static_cast<char>('0' + queued.size() % 10));
    PortSend(static_cast<uint8_t>(queued.back()));
  }
  const uint16_t start = platform::BiosTickCount();
  PortSend('!');
  EXPECT_EQ(static_cast<uint16_t>(platform::BiosTickCount() - start), 18);
  Line(1).HoldTransmitter(false);
  Settle();
  EXPECT_EQ(Line(1).TakeSent(), queued);
}

TEST_F(SerialDriverTest, NoPortOpenSendsNothingAndTouchesNoPort) {
  PortSend('x');
  PortSetRate(9600);
  PortSetFormat(8, 0, 1);
  EXPECT_FALSE(CarrierPresent());
  PortClose();
  Settle();
  EXPECT_EQ(Line(1).TakeSent(), "");
  EXPECT_EQ(platform::inb(0x3FC), 0x00) << "DTR never raised";
  EXPECT_EQ(platform::inb(0x3FB), 0x00);
}

TEST_F(SerialDriverTest, SendRaisesDtrRtsOut2AgainEachByte) {
  OpenCom1();
  platform::outb(0x3FC, 0x00);
  PortSend('a');
  EXPECT_EQ(platform::inb(0x3FC) & 0x0B, 0x0B);
}

// The process ends right after the close: the last bytes are on the line by
// then, and a line that takes them late still gets them within the budget.
TEST_F(SerialDriverTest, CloseLetsTheLastBytesReachTheLine) {
  OpenCom1();
  Send("bye\r\n");
  PortClose();
  EXPECT_EQ(Line(1).TakeSent(), "bye\r\n");
}

TEST_F(SerialDriverTest, CloseWaitsForALineThatTakesTheLastBytesLate) {
  OpenCom1();
  Line(1).HoldTransmitter(true);
  Send("bye");
  static platform::MemoryLine* line = nullptr;
  line = &Line(1);
  SetSendWaitWatch([] { line->HoldTransmitter(false); });
  PortClose();
  SetSendWaitWatch(nullptr);
  EXPECT_EQ(Line(1).TakeSent(), "bye");
}

}  // namespace
