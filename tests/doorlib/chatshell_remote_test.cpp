// Chat mode and the repaint with a caller on COM1 (an in-memory line): what
// the caller receives, and the caller's keys.
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "chatshell_fixture.h"
#include "doorlib/chatshell.h"
#include "doorlib/output.h"
#include "doorlib/serial.h"
#include "doorlib/sysopkeys.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "platform/pc/portio.h"
#include "support/caller_on_com1.h"
#include "support/com_ports.h"
#include "support/doorlib/idle_steps.h"
#include "support/keyboard_script.h"
#include "support/line_memory.h"

namespace {

const std::string kGrey = AnsiColorString(0x07);
const std::string kWhite = AnsiColorString(0x0F);
const std::string kCyan = AnsiColorString(0x0B);

std::string Repeat(int count, char ch) { return std::string(static_cast<std::size_t>(count), ch); }

class RemoteChatTest : public chatshell_test::ChatShellTest, public CallerOnCom1 {
 protected:
  void SetUp() override {
    ChatShellTest::SetUp();
    AttachCaller();
    DoorSession().StartHour = 12;
    DoorSession().MinutesLeft = 600;
    DoorSession().BaudRate = 2400;
    DoorSession().ComPort = 1;
    PortOpen(1);
    PortSetLine(2400, 8, 0, 1);
  }
  void TearDown() override {
    DetachCaller();
    ChatShellTest::TearDown();
  }
  // Once the caller's bytes are all taken, the sysop presses Esc.
  static void SysopEscOnceTheCallerIsRead() {
    test_support::SetChatIdleStep([] {
      if (!PortHasInput()) test_support::ScriptKeys("\x1b");
      platform::AdvanceVirtualClockMs(55);
    });
  }
};

TEST_F(RemoteChatTest, CallerReceivesTheWrapOfACutWord) {
  struct Case {
    const char* name;
    std::string typed;
    char next;
    std::string received;
  } const cases[] = {
      {"partial word moves down", Repeat(71, 'x') + " partial", 's',
       [] {
         std::string erase;
         for (int i = 0; i < 7; ++i) erase += "\b \b";
         return erase;
       }() +
           " " + kGrey + "\r\n" + kGrey + "partials"},
      {"no blank", Repeat(79, 'a'), 'b', "b"},
      {"blank in column 79", Repeat(78, 'a') + " ", 'z', " " + kGrey + "\r\n" + kGrey + "z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ClrScr();
    DoorWrite(c.typed);
    Received();
    ChatPutChar(static_cast<uint8_t>(c.next));
    EXPECT_EQ(Received(), c.received);
  }
}

TEST_F(RemoteChatTest, CallersKeysInLightCyanAndTheCallersEscIsText) {
  CallerTypes(
      "a\x1b"
      "b\r");
  SysopEscOnceTheCallerIsRead();
  DoorChat(DoorSysopKey);
  const std::string received = Received();
  const std::string entered =
      "Chat mode entered.........." + kGrey + "\r\n" + AnsiColorString(0x0D) + kGrey + "\r\n" + AnsiColorString(0x0D);
  const std::string typed =
      kCyan + "a" + kCyan + "\x1b" + kCyan + "b" + kCyan + kGrey + "\r\n" + kCyan + kGrey + "\r\n" + kCyan;
  const std::size_t at = received.find(entered);
  ASSERT_NE(at, std::string::npos) << received;
  EXPECT_EQ(received.substr(at + entered.size(), typed.size()), typed);
  EXPECT_NE(received.find("Chat mode ended..........", at), std::string::npos) << "only the sysop's Esc ended it";
}

// The caller's Backspace key, BS or DEL, rubs out on both screens alike; in
// column 1 it does nothing on either.
TEST_F(RemoteChatTest, CallersBackspaceAndDeleteRubOutTheSameOnBothScreens) {
  CallerTypes("abc\x7F\bd\r\x7F\b");
  SysopEscOnceTheCallerIsRead();
  DoorChat(DoorSysopKey);
  const std::string received = Received();
  const std::string typed = kCyan + "a" + kCyan + "b" + kCyan + "c" + kCyan + "\b \b" + kCyan + "\b \b" + kCyan + "d" +
                            kCyan + kGrey + "\r\n" + kCyan + kGrey + "\r\n" + kCyan + kCyan + kCyan +
                            kWhite;  // then the sysop's Esc
  const std::size_t at = received.find(kCyan + "a");
  ASSERT_NE(at, std::string::npos) << received;
  EXPECT_EQ(received.substr(at, typed.size()), typed) << "nothing for the rubouts in column 1";
  EXPECT_EQ(received.find('\x7F'), std::string::npos) << "DEL never reaches the caller as a glyph";
}

TEST_F(RemoteChatTest, CarrierLostInChatEndsTheProgramWithoutAWord) {
  int passes = 0;
  test_support::SetChatIdleStep([&] {
    if (++passes == 3) caller_->SetCarrier(false);
    test_support::ServiceComPorts();
    platform::AdvanceVirtualClockMs(55);
    if (passes == 1000) test_support::ScriptKeys("\x1b");  // never reached when the carrier is watched
  });
  EXPECT_EQ(ExitCodeOf([] { DoorChat(DoorSysopKey); }), 0);
  EXPECT_EQ(Received().find("Chat mode ended"), std::string::npos);
}

// A paste from the caller and keys typed ahead by the sysop are taken pass
// after pass without a wait between: the clock moves by nothing but the
// one-second pause after "Chat mode ended".
TEST_F(RemoteChatTest, BurstsFromBothSidesAreTakenWithoutWaiting) {
  const std::string callers = "the caller pasted a long line!";
  const std::string sysops = "THE SYSOP TYPED KEYS AHEAD TOO";  // both fit on one row: no word wrap
  CallerTypes(callers);
  test_support::ScriptKeys(sysops + "\x1b");
  const uint64_t from_ms = platform::MonotonicMs();
  const uint64_t waits_before = platform::WaitsBlockedSoFar();
  DoorChat(DoorSysopKey);
  EXPECT_EQ(platform::MonotonicMs() - from_ms, 1000u);
  EXPECT_EQ(platform::WaitsBlockedSoFar(), waits_before);
  std::string shown;  // the typed characters as the caller received them, colours left out
  const std::string received = Received();
  const std::size_t typed_from = received.find("Chat mode entered");
  ASSERT_NE(typed_from, std::string::npos);
  bool in_sequence = false;
  for (std::size_t i = typed_from; i < received.size(); ++i) {
    const auto byte = static_cast<unsigned char>(received[i]);
    if (byte == 0x1b) {
      in_sequence = true;
    } else if (in_sequence) {
      in_sequence = !std::isalpha(byte);  // a sequence ends at its letter
    } else if (std::isalpha(byte) || byte == 0x20 || byte == 0x21) {
      shown += received[i];
    }
  }
  std::string interleaved;
  for (std::size_t i = 0; i < sysops.size(); ++i) interleaved += std::string{sysops[i], callers[i]};
  EXPECT_NE(shown.find(interleaved), std::string::npos) << shown;
}

TEST_F(RemoteChatTest, RepaintOfOneAttributeSendsOneColourSequenceAnd1838Characters) {
  std::vector<uint8_t> saved(platform::kVideoBytes);
  std::string characters;
  for (int cell = 0; cell < platform::kScreenColumns * platform::kScreenRows; ++cell) {
    saved[static_cast<std::size_t>(cell) * 2] = static_cast<uint8_t>('A' + cell % 26);
    saved[static_cast<std::size_t>(cell) * 2 + 1] = 0x1E;
    if (cell < 22 * 80 + 78) characters += static_cast<char>('A' + cell % 26);
  }
  ASSERT_EQ(characters.size(), 1838u);
  DoorRepaint(saved.data());
  EXPECT_EQ(Received(), AnsiColorString(0x1E) + characters);
  DoorSession().AnsiEnabled = false;
  DoorRepaint(saved.data());
  EXPECT_EQ(Received(), characters);
}

}  // namespace
