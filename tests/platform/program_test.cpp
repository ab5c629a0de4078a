// Program life: the exit chain, the I/O-error end, the command line, and
// the signals a BBS sends, serviced where the program waits.
#include <sys/time.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/dos/dosfile.h"
#include "platform/dos/program.h"
#include "platform/host/screendump.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "screentext.h"
#include "support/virtual_clock.h"
#include "support/virtual_pc.h"

namespace {

// What the handlers did, in order.
std::vector<std::string> g_trace;

void FirstInstalled() { g_trace.push_back("first"); }
void SecondInstalled() { g_trace.push_back("second"); }
void EndsAgainWithSeven() {
  g_trace.push_back("ends-again");
  platform::ProgramExit(7);
}
void RemovesItself() {
  g_trace.push_back("removes-itself");
  platform::RemoveExitHandler(RemovesItself);
}

class ProgramTest : public VirtualPcTest {
 protected:
  void SetUp() override {
    VirtualPcTest::SetUp();
    g_trace.clear();
  }
  static int ExitCodeOf(void (*action)()) {
    try {
      action();
    } catch (const platform::ProgramEnded& ended) {
      return ended.code;
    }
    return -1;
  }
};

TEST_F(ProgramTest, HandlersRunLastInstalledFirstAndOnlyOnce) {
  platform::InstallExitHandler(FirstInstalled);
  platform::InstallExitHandler(RemovesItself);
  platform::InstallExitHandler(SecondInstalled);
  EXPECT_EQ(ExitCodeOf([] { platform::ProgramExit(3); }), 3);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"second", "removes-itself", "first"}));
  g_trace.clear();
  EXPECT_EQ(ExitCodeOf([] { platform::ProgramExit(0); }), 0);
  EXPECT_TRUE(g_trace.empty()) << "a handler that has run is off the chain";
}

TEST_F(ProgramTest, AnEndFromInsideAHandlerCarriesOnWithTheRestAndItsCode) {
  platform::InstallExitHandler(FirstInstalled);
  platform::InstallExitHandler(EndsAgainWithSeven);
  platform::InstallExitHandler(SecondInstalled);
  EXPECT_EQ(ExitCodeOf([] { platform::ProgramExit(0); }), 7);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"second", "ends-again", "first"}));
}

TEST_F(ProgramTest, RemovedHandlerDoesNotRun) {
  platform::InstallExitHandler(FirstInstalled);
  platform::InstallExitHandler(SecondInstalled);
  platform::RemoveExitHandler(FirstInstalled);
  EXPECT_EQ(ExitCodeOf([] { platform::ProgramExit(0); }), 0);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"second"}));
}

TEST_F(ProgramTest, IoErrorEndsWithTheErrorNumberAndOneLineAfterTheHandlers) {
  platform::InstallExitHandler([] {
    g_trace.push_back("handler");
    platform::WriteTextLn("signed off");
  });
  EXPECT_EQ(ExitCodeOf([] { platform::CheckIo(2, "flagged.dat"); }), 2);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"handler"}));
  EXPECT_EQ(platform::testing::TrimmedRow(1), "signed off");
  EXPECT_EQ(platform::testing::TrimmedRow(2), "I/O error 2 (file not found): flagged.dat");
}

TEST_F(ProgramTest, ControlBytesInTheFileNameCannotBreakTheMessageLine) {
  EXPECT_EQ(ExitCodeOf([] { platform::IoErrorExit(101, "A\rB\nC\x1B[2J"); }), 101);
  EXPECT_EQ(platform::testing::TrimmedRow(1), "I/O error 101 (disk write error): A?B?C\x1B[2J");
  EXPECT_EQ(platform::testing::TrimmedRow(2), "");
}

// The door ends with its window on the two status rows: a message of two
// rows there scrolled its first row away.
TEST_F(ProgramTest, RegressionLongIoErrorLineLostItsBeginningInTheStatusRows) {
  // The line's length decides: whole rows (80, 160) wrapped into the row
  // their line end then scrolled, and lost their first row.
  const std::string prefix = "I/O error 5 (file access denied): ";
  for (const size_t length : {size_t{80}, size_t{160}, size_t{161}}) {
    SCOPED_TRACE(length);
    platform::Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
    platform::ClrScr();
    platform::Window(1, 24, platform::kScreenColumns, platform::kScreenRows);
    static std::string name;
    name = std::string(length - prefix.size(), 'd');
    EXPECT_EQ(ExitCodeOf([] { platform::IoErrorExit(5, name); }), 5);
    std::string shown;
    for (int row = 25 - static_cast<int>(length / 80) - 1; row <= 24; ++row) shown += platform::testing::ScreenRow(row);
    EXPECT_EQ(shown.substr(0, length), prefix + name);
    EXPECT_EQ(platform::testing::TrimmedRow(25), "");
  }
}

TEST_F(ProgramTest, CheckIoPassesSuccess) {
  EXPECT_EQ(ExitCodeOf([] { platform::CheckIo(0, "x"); }), -1);
}

TEST_F(ProgramTest, CommandLineAsDosKeepsIt) {
  SetCommandLine({"vorthanex", "door.cfg", "local"});
  EXPECT_EQ(platform::ParamCount(), 2);
  EXPECT_EQ(platform::ParamStr(0), "vorthanex");
  EXPECT_EQ(platform::ParamStr(2), "local");
  EXPECT_EQ(platform::ParamStr(3), "");
  EXPECT_EQ(platform::ParamStr(-1), "");
  SetCommandLine({});
  EXPECT_EQ(platform::ParamCount(), 0);
}

TEST_F(ProgramTest, TerminateAndHangupEndWithCodeZeroAtTheNextWait) {
  for (int signal_number : {SIGTERM, SIGHUP}) {
    platform::InstallProgramSignalHandlers();
    platform::InstallExitHandler(FirstInstalled);
    g_trace.clear();
    std::raise(signal_number);
    EXPECT_TRUE(g_trace.empty()) << "nothing happens inside the signal handler";
    EXPECT_EQ(ExitCodeOf(platform::ReleaseTimeSlice), 0) << signal_number;
    EXPECT_EQ(g_trace, (std::vector<std::string>{"first"}));
    EXPECT_EQ(ExitCodeOf(platform::ReleaseTimeSlice), -1) << "serviced once";
  }
}

// Keys a caller sent before the BBS's signal are taken first: the end waits
// while input is still arriving and comes once none is left; a caller who
// keeps typing holds it for its grace at most.
bool g_input_left = false;

TEST_F(ProgramTest, EndSignalWaitsForTheInputStillArrivingWithinItsGrace) {
  platform::InstallProgramSignalHandlers();
  platform::SetInputStillArriving([] { return g_input_left; });
  g_input_left = true;
  std::raise(SIGHUP);
  EXPECT_EQ(ExitCodeOf(platform::ReleaseTimeSlice), -1) << "keys still to take";
  EXPECT_EQ(ExitCodeOf(platform::ReleaseTimeSlice), -1);
  g_input_left = false;
  EXPECT_EQ(ExitCodeOf(platform::ReleaseTimeSlice), 0) << "all taken";

  g_input_left = true;
  std::raise(SIGTERM);
  const uint64_t signalled = platform::MonotonicMs();
  int code = -1;
  while (code == -1 && platform::MonotonicMs() - signalled < 10 * platform::kEndSignalGraceMs) {
    code = ExitCodeOf(platform::ReleaseTimeSlice);
  }
  EXPECT_EQ(code, 0);
  const uint64_t waited_ms = platform::MonotonicMs() - signalled;
  EXPECT_GE(waited_ms, platform::kEndSignalGraceMs);
  EXPECT_LE(waited_ms, platform::kEndSignalGraceMs + 2 * platform::kBiosTickMs);
  platform::SetInputStillArriving(nullptr);
  g_input_left = false;
}

TEST_F(ProgramTest, TerminateWhileExitingDoesNotStartASecondEnd) {
  platform::InstallProgramSignalHandlers();
  platform::InstallExitHandler([] {
    g_trace.push_back("waits");
    std::raise(SIGTERM);
    platform::DelayMs(1000);  // DoorExit pauses like this; the signal must not end it again
    g_trace.push_back("done");
  });
  EXPECT_EQ(ExitCodeOf([] { platform::ProgramExit(4); }), 4);
  EXPECT_EQ(g_trace, (std::vector<std::string>{"waits", "done"}));
}

// The BBS's SIGTERM comes while the program sleeps in its delay: a timer's
// signal sends it from outside the program's flow.
void SendTerminate(int) { std::raise(SIGTERM); }

TEST_F(ProgramTest, TerminateCutsARealDelayShort) {
  test_support::UseRealClock();
  platform::InstallProgramSignalHandlers();
  struct sigaction action {};
  struct sigaction saved {};
  action.sa_handler = SendTerminate;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGALRM, &action, &saved), 0);
  itimerval once{};
  once.it_value.tv_usec = 20'000;
  ASSERT_EQ(setitimer(ITIMER_REAL, &once, nullptr), 0);
  const uint64_t start = platform::MonotonicMs();
  const int code = ExitCodeOf([] { platform::DelayMs(120'000); });
  sigaction(SIGALRM, &saved, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_LT(platform::MonotonicMs() - start, 60'000u) << "the delay ran on past the signal";
}

TEST_F(ProgramTest, UserSignalWritesTheScreenDumpAtTheNextWait) {
  const std::string dump = ScratchDir() + "/screen.bin";
  setenv("DOOR_SCREEN_DUMP", dump.c_str(), 1);
  platform::InstallProgramSignalHandlers();
  platform::WriteText("HELLO");
  std::raise(SIGUSR1);
  EXPECT_EQ(ExitCodeOf(platform::ReleaseTimeSlice), -1) << "a dump does not end the program";
  unsetenv("DOOR_SCREEN_DUMP");
  const std::string bytes = ReadHostFile(dump);
  ASSERT_EQ(bytes.size(), 4000u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("H\x07"
                                            "E\x07",
                                            4));
}

}  // namespace
