#include "platform/host/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/host/keydecoder.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/video.h"
#include "support/machine_controls.h"
#include "support/virtual_clock.h"

namespace platform {
namespace {

// A console whose terminal is a pair of pipes: what it draws is read back here.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::SetVideoMode(3);
    ASSERT_EQ(::pipe(keys_), 0);
    ASSERT_EQ(::pipe(screen_), 0);
    ::fcntl(screen_[0], F_SETFL, O_NONBLOCK);
    ConsoleStartOnFds(keys_[0], screen_[1]);
  }
  void TearDown() override {
    for (int fd : {keys_[0], keys_[1], screen_[0], screen_[1]}) ::close(fd);
  }
  std::string Drawn() {
    ConsolePresent();
    std::string out;
    char buffer[8192];
    ssize_t n;
    while ((n = ::read(screen_[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
    return out;
  }
  void Type(std::string_view bytes) { ASSERT_EQ(::write(keys_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void ClearWholeScreen() {
    Window(1, 1, 80, 25);
    ClrScr();
  }

  int keys_[2] = {-1, -1};
  int screen_[2] = {-1, -1};
};

TEST_F(ConsoleTest, BeforeTheFirstFullClearTheScreenPrintsAsPlainLines) {
  WriteText("\a\a\xfe Local Logon\r\n\xfe Name: Jo");
  WriteText("\b \b");
  EXPECT_EQ(Drawn(), "\a\a■ Local Logon\r\n■ Name: Jo\b \b");
  Window(1, 1, 80, 23);
  ClrScr();
  WriteText("x");
  EXPECT_EQ(Drawn(), "x") << "clearing part of the screen keeps the line mode";
}

TEST_F(ConsoleTest, AfterTheFullClearOnlyChangesAreDrawn) {
  WriteText("start-up line\r\n");
  Drawn();
  ClearWholeScreen();
  WriteText("Hi");
  const std::string first = Drawn();
  EXPECT_EQ(first.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "the console takes the whole screen";
  EXPECT_NE(first.find("Hi "), std::string::npos);
  EXPECT_EQ(first.find("start-up"), std::string::npos);
  EXPECT_EQ(Drawn(), "");
  WriteChar('!');
  EXPECT_EQ(Drawn(), "\x1b[?25l!\x1b[?25h");
  Bell();
  EXPECT_EQ(Drawn(), "\a");
}

// The shell continues where the program left the cursor: row 24 after the
// door's exit, row 10 after flaglist's.
TEST_F(ConsoleTest, RestoreLeavesTheLastScreenAndTheCursorWhereTheProgramLeftIt) {
  ClearWholeScreen();
  WriteText("bye");
  GotoXY(1, 24);
  Drawn();
  BiosSetCursorShape(0x2000);
  ConsoleRestore();
  EXPECT_EQ(Drawn(), "\x1b[?25l\x1b[0m\x1b[?25h\x1b[24;1H");
}

TEST_F(ConsoleTest, ResumeRepaintsTheWholeScreen) {
  ClearWholeScreen();
  WriteText("door");
  Drawn();
  ConsoleSuspend();
  EXPECT_EQ(Drawn(), "\x1b[0m\x1b[1;5H\x1b[J\x1b[?25h") << "the screen is cleared below the cursor";
  ConsoleResume();
  const std::string repaint = Drawn();
  EXPECT_EQ(repaint.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_NE(repaint.find("door"), std::string::npos);
}

TEST_F(ConsoleTest, KeysTypedAtTheTerminalAreDecoded) {
  Type("a\x1b[20~\xc3\xa9");
  std::string keys;
  ConsoleReadKeys(keys);
  EXPECT_EQ(keys, std::string("a\0\x43\x82", 4));
}

// A lone Esc is a key once its short pause is over: the wait wakes for that
// moment, not at its own deadline a second later.
TEST_F(ConsoleTest, RegressionLoneEscWaitedForTheWaitsOwnDeadline) {
  test_support::UseVirtualClock({12, 0, 0, 0});
  Type("\x1b");
  std::string keys;
  ConsoleReadKeys(keys);
  ASSERT_EQ(keys, "") << "an Esc might begin a key's sequence";
  const uint64_t start = MonotonicMs();
  WaitForEvent(60'000);
  EXPECT_EQ(MonotonicMs() - start, KeyDecoder::kLoneEscDelayMs);
  ConsoleReadKeys(keys);
  EXPECT_EQ(keys, "\x1b");
  test_support::UseRealClock();
}

// The keys typed before the end still count; after it no key can come, which
// a local session takes as its end.
TEST_F(ConsoleTest, ClosedTerminalStopsTheReadingAfterTheKeysTypedBeforeIt) {
  EXPECT_TRUE(ConsoleKeysCanCome());
  Type("a");
  ::close(keys_[1]);
  keys_[1] = -1;
  std::string keys;
  ConsoleReadKeys(keys);
  ConsoleReadKeys(keys);
  EXPECT_EQ(keys, "a");
  EXPECT_FALSE(ConsoleKeysCanCome());
  EXPECT_FALSE(LocalKeyboardPresent());
}

TEST(HeadlessConsoleTest, StartUpLinesGoToStandardErrorAndNoKeysAreRead) {
  test_support::SetVideoMode(3);
  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  ::fcntl(err[0], F_SETFL, O_NONBLOCK);
  const int saved_stderr = ::dup(STDERR_FILENO);
  ::dup2(err[1], STDERR_FILENO);
  ::setenv("DOOR_CONSOLE", "none", 1);
  ConsoleStart();
  WriteTextLn("\xfe ERROR");
  ConsolePresent();
  Window(1, 1, 80, 25);
  ClrScr();
  WriteText("drawn nowhere");
  ConsolePresent();
  std::string keys;
  ConsoleReadKeys(keys);
  const bool headless = ConsoleHeadless();
  ::unsetenv("DOOR_CONSOLE");
  ::dup2(saved_stderr, STDERR_FILENO);
  ::close(saved_stderr);
  char buffer[256];
  const ssize_t n = ::read(err[0], buffer, sizeof buffer);
  ::close(err[0]);
  ::close(err[1]);
  EXPECT_TRUE(headless);
  EXPECT_EQ(std::string(buffer, n > 0 ? n : 0), "■ ERROR\r\n");
  EXPECT_EQ(keys, "");
}

}  // namespace
}  // namespace platform
