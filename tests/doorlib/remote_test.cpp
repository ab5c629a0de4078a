// The library's caller-facing side on the virtual PC's COM1, with an
// in-memory caller's line: the bytes the caller receives and sends.
#include <csignal>
#include <filesystem>
#include <memory>

#include "doorlib/doorstart.h"
#include "doorlib/output.h"
#include "doorlib/serial.h"
#include "doorlib/session_lost.h"
#include "doorlib_test.h"
#include "platform/dos/program.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/portio.h"
#include "platform/pc/uart16550.h"
#include "support/caller_on_com1.h"
#include "support/com_ports.h"
#include "support/keyboard_script.h"
#include "support/line_memory.h"

namespace {

const std::string E = "\x1b";

class RemoteSessionTest : public DoorlibTest, public CallerOnCom1 {
 protected:
  void SetUp() override {
    DoorlibTest::SetUp();
    AttachCaller();
    UseApplicationWindow();
    DoorSession().StartHour = 12;
    DoorSession().MinutesLeft = 600;
  }
  void TearDown() override {
    DetachCaller();
    DoorlibTest::TearDown();
  }

  // A caller at 2400 bps on COM1.
  static void ConnectCaller() {
    DoorSession().BaudRate = 2400;
    DoorSession().ComPort = 1;
    PortOpen(1);
    PortSetLine(2400, 8, 0, 1);
  }
};

TEST_F(RemoteSessionTest, LineEndIsSentInGreyThenTheColourAgain) {
  ConnectCaller();
  DoorSetColor(14, 0);
  Received();
  DoorWriteLn("T");
  EXPECT_EQ(Received(), "T" + E + "[0;37;40m\r\n" + E + "[0;1;33;40m");

  DoorSession().AnsiEnabled = false;
  DoorWriteLn("T");
  EXPECT_EQ(Received(), "T\r\n");
}

TEST_F(RemoteSessionTest, CursorAndClearSequencesAsSent) {
  ConnectCaller();
  DoorGotoXY(12, 2);
  EXPECT_EQ(Received(), E + "[2;12H");
  DoorGotoXY(1, 24);  // outside the local window: sent all the same
  EXPECT_EQ(Received(), E + "[24;1H");
  EXPECT_EQ(platform::WhereY(), 2);
  DoorClrScr();
  EXPECT_EQ(Received(), E + "[2J");
  DoorSession().AnsiEnabled = false;
  DoorClrScr();
  DoorGotoXY(3, 3);
  DoorSetColor(1, 1);
  EXPECT_EQ(Received(), "\x0C");
  DoorWriteNum(-32768);
  EXPECT_EQ(Received(), "-32768");
  DoorWrite(E + "[1m");
  EXPECT_EQ(Received(), E + "[1m") << "sequences in texts go out whatever AnsiEnabled says";
}

TEST_F(RemoteSessionTest, LocalSessionSendsNothingEvenWithAPortOpen) {
  ConnectCaller();
  DoorSession().BaudRate = 0;
  DoorWrite("text");
  DoorWriteLn("line");
  DoorSetColor(12, 8);
  DoorGotoXY(5, 5);
  DoorClrScr();
  EXPECT_EQ(Received(), "");
}

TEST_F(RemoteSessionTest, CallerBytesComeBackAsSentAndTheSysopKeyFirst) {
  ConnectCaller();
  CallerTypes(std::string("\0\xff", 2));
  EXPECT_EQ(DoorReadKey(), 0);
  EXPECT_EQ(DoorReadKey(), 0xFF);
  CallerTypes("c");
  test_support::ScriptKeys("s");
  EXPECT_EQ(DoorReadKey(), 's') << "the local keyboard has priority";
  EXPECT_EQ(DoorReadKey(), 'c');
  EXPECT_EQ(Received(), "") << "no echo";
}

TEST_F(RemoteSessionTest, LostCarrierEndsTheReadSilently) {
  ConnectCaller();
  caller_->SetCarrier(false);
  test_support::ServiceComPorts();
  test_support::ScriptKeys("k");
  EXPECT_EQ(ExitCodeOf([] { DoorReadKey(); }), 0) << "tested before a waiting key is taken";
  EXPECT_EQ(Received(), "");
}

// The line hangs up while the key it brought is still in the UART, its
// receive interrupt not yet run: the key is read, then the lost carrier
// ends the door.
TEST_F(RemoteSessionTest, KeyStillInTheUartWhenTheCarrierDropsIsRead) {
  ConnectCaller();
  constexpr uint16_t kCom1Lsr = 0x3F8 + 5;
  platform::DisableInterrupts();
  caller_->Type("k");
  caller_->SetCarrier(false);
  test_support::ServiceComPorts();
  ASSERT_TRUE(platform::inb(kCom1Lsr) & 0x01) << "the key reached the UART";
  ASSERT_FALSE(CarrierPresent());
  EXPECT_NO_THROW(EndIfSessionLost()) << "the key in the UART is still to come";
  platform::EnableInterrupts();
  EXPECT_EQ(DoorReadKey(), 'k');
  EXPECT_EQ(ExitCodeOf([] { DoorReadKey(); }), 0);
}

TEST_F(RemoteSessionTest, SilentCallerIsDroppedWithTheMessageOnBothSides) {
  ConnectCaller();
  EXPECT_EQ(ExitCodeOf([] { DoorReadKey(); }), 0);
  EXPECT_EQ(Received(), E + "[0;1;33;40m" + E + "[0;37;40m\r\n" + E + "[0;1;33;40m" +
                            "Keyboard input time has expired!" + E + "[0;37;40m\r\n" + E + "[0;1;33;40m");
}

// Start-up and exit with a DOOR.SYS drop file naming COM1 at 2400 bps.
class RemoteStartTest : public RemoteSessionTest {
 protected:
  void SetUp() override {
    RemoteSessionTest::SetUp();
    const auto fixture = std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / "dropfiles";
    std::string door_sys = ReadHostFile((fixture / "DOOR.SYS").string());
    ASSERT_EQ(door_sys.substr(0, 6), "COM2:\r");
    door_sys.replace(0, door_sys.find('\r'), "COM1:");
    const std::size_t rate = door_sys.find('\n') + 1;
    door_sys.replace(rate, door_sys.find('\r', rate) - rate, "2400");
    WriteScratchFile("DOOR.SYS", door_sys);
    EnterScratchDirectory();
  }
  void StartWithLockedRate(const std::string& locked) {
    WriteScratchFile("door.cfg", "GAP\r\n.\r\nBoard\r\n\r\n" + locked + "\r\n");
    SetCommandLine({"vorthanex", "door.cfg"});
    DoorStart();
  }
};

TEST_F(RemoteStartTest, LockedRateRunsThePortWhileTheStatusLineShowsTheCallersRate) {
  StartWithLockedRate("38400");
  EXPECT_EQ(DoorSession().BaudRate, 2400);
  EXPECT_EQ(DoorSession().LockedBaud, 38400);
  EXPECT_EQ(caller_->LastFormat().rate_bps, 38400u);
  EXPECT_EQ(ScreenText(52, 25, 6), "(2400)");
  EXPECT_EQ(Received(), "") << "start-up writes nothing to the caller";
}

TEST_F(RemoteStartTest, LockedRateLineShowsLocallyUntilTheScreenIsCleared) {
  std::string echoed;
  static std::string* sink = &echoed;
  platform::SetScreenEcho([](uint8_t byte) { *sink += static_cast<char>(byte); });
  StartWithLockedRate("38400");
  platform::SetScreenEcho(nullptr);
  EXPECT_EQ(echoed, "\xFE Serial port locked at: 38400\r\n");
  EXPECT_EQ(RowText(1), "");
}

TEST_F(RemoteStartTest, ExitSignsOffToAConnectedCallerOnly) {
  StartWithLockedRate("0");
  EXPECT_EQ(caller_->LastFormat().rate_bps, 2400u);
  EXPECT_EQ(ExitCodeOf([] { platform::ProgramExit(0); }), 0);
  const std::string sent = Received();
  EXPECT_NE(sent.find("Lumadex door library v1.0"), std::string::npos) << sent;
  const std::string ending = " " + E + "[0;37;40m\r\n" + E + "[0;1;36;40m" + E + "[0;37;40m";
  EXPECT_TRUE(sent.ends_with(ending)) << "a line holding a blank, then light grey: " << sent;
}

TEST_F(RemoteStartTest, ExitAfterCarrierLossSendsNoSignOffAndClearsTheStatusRows) {
  StartWithLockedRate("0");
  caller_->SetCarrier(false);
  test_support::ServiceComPorts();
  EXPECT_EQ(ExitCodeOf([] { platform::ProgramExit(0); }), 0);
  EXPECT_EQ(Received(), E + "[0;37;40m") << "only DoorSetColor(7, 0)";
  EXPECT_EQ(RowText(24), "");
  EXPECT_EQ(RowText(25), "");
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(RowText(row).find("Lumadex"), std::string::npos);
}

// A caller who stops reading: the line takes none of the door's bytes, so
// every byte waits out its second. The caller's limits and the signals still
// hold while the door waits to send.
class StalledCallerTest : public RemoteStartTest {
 protected:
  void SetUp() override {
    RemoteStartTest::SetUp();
    StartWithLockedRate("0");
    Received();
    caller_->HoldTransmitter(true);
    while (platform::inb(0x3FD) & 0x20) PortSend('.');  // until the holding register stays full
    started_ms_ = platform::MonotonicMs();
  }
  void TearDown() override {
    caller_->HoldTransmitter(false);
    RemoteStartTest::TearDown();
  }
  // More than the output operations gather before they send.
  static void SendPage() {
    const std::string page(9000, 'p');
    DoorWrite(page);
  }
  uint64_t ElapsedMs() const { return platform::MonotonicMs() - started_ms_; }

  uint64_t started_ms_ = 0;
};

TEST_F(StalledCallerTest, TimeLimitEndsTheSessionAtItsMinute) {
  DoorSession().MinutesLeft = 1;
  EXPECT_EQ(ExitCodeOf(SendPage), 0);
  EXPECT_GE(ElapsedMs(), 60'000u);
  EXPECT_LE(ElapsedMs(), 60'000u + 1'000 + 1'000) << "the minute, the message's pause, the end's half second";
}

class StalledCallerSignalTest : public StalledCallerTest, public ::testing::WithParamInterface<int> {};

TEST_P(StalledCallerSignalTest, EndsTheDoorWithinASecond) {
  static int passes = 0;
  static int pending_signal = 0;
  passes = 0;
  pending_signal = GetParam();
  platform::InstallProgramSignalHandlers();
  platform::InstallExitHandler(DoorExit);
  SetSendWaitWatch([] {
    if (++passes == 100) std::raise(pending_signal);  // some seconds into the page
  });
  EXPECT_EQ(ExitCodeOf(SendPage), 0);
  EXPECT_LE(ElapsedMs(), 100 * platform::kBiosTickMs + 1'000);
}

INSTANTIATE_TEST_SUITE_P(TermAndHup, StalledCallerSignalTest, ::testing::Values(SIGTERM, SIGHUP));

TEST_F(StalledCallerTest, CallerWhoTakesNothingAndTypesNothingForTheLimitIsGone) {
  SendPage();
  EXPECT_GE(ElapsedMs(), 183'000u);
  EXPECT_LE(ElapsedMs(), 185'000u) << "the rest of the page goes at once";
  EXPECT_FALSE(CarrierPresent());
  const uint64_t gone_ms = platform::MonotonicMs();
  EXPECT_EQ(ExitCodeOf([] { DoorReadKey(); }), 0) << "ends as on a lost carrier";
  EXPECT_EQ(platform::MonotonicMs() - gone_ms, 0u) << "the sign-off is not waited for";
}

// A line that is merely slow keeps the per-byte budget: each byte that gets
// room within its second goes, however long the whole page takes.
TEST_F(StalledCallerTest, SlowLineThatTakesEveryByteWithinItsSecondIsNeverGone) {
  static platform::MemoryLine* line = nullptr;
  static int passes = 0;
  line = caller_.get();
  passes = 0;
  SetSendWaitWatch([] {
    if (++passes % 17 != 0) return;  // just within the budget of 18 ticks
    line->HoldTransmitter(false);
    test_support::ServiceComPorts();
    line->HoldTransmitter(true);
  });
  // The line takes all that waits at each release: enough bytes for 200 of them.
  const std::string page(200 * platform::Uart16550::kOutputQueueBytes, 'p');
  PortSendString(reinterpret_cast<const uint8_t*>(page.data()), page.size());
  EXPECT_GT(ElapsedMs(), 183'000u) << "longer than the stalled-line limit";
  EXPECT_TRUE(CarrierPresent());
  caller_->HoldTransmitter(false);
  const std::string sent = Received();
  EXPECT_EQ(sent.substr(sent.size() - page.size()), page) << "no byte dropped";
}

}  // namespace
