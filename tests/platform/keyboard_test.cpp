#include "platform/pc/keyboard.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "platform/host/console.h"

#include "platform/pc/video.h"
#include "screentext.h"
#include "support/keyboard_script.h"

namespace platform {
namespace {

using testing::TrimmedRow;

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { test_support::ClearScriptedKeys(); }
  void TearDown() override { test_support::ClearScriptedKeys(); }
};

TEST_F(KeyboardTest, ScriptedKeysReadInOrderWithExtendedKeysAsZeroAndScanCode) {
  test_support::ScriptKeys("a");
  test_support::ScriptExtendedKey(scan::kF9);
  EXPECT_EQ(test_support::ScriptedKeysLeft(), 3u);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), scan::kF9);
  EXPECT_FALSE(KeyPressed());
}

TEST_F(KeyboardTest, ScriptThatRunsDryFailsInsteadOfHanging) {
  EXPECT_FALSE(KeyPressed());
  EXPECT_THROW(ReadKey(), std::logic_error) << "a cleared keyboard is still scripted";
}

TEST_F(KeyboardTest, ReadLineEditsAndEchoesThroughTheWindow) {
  test_support::ScriptKeys("\bJo\bhn");
  test_support::ScriptExtendedKey(scan::kUp);
  test_support::ScriptKeys(" X\r");
  WriteText("Name: ");
  EXPECT_EQ(ReadLine(255), "Jhn X");
  EXPECT_EQ(TrimmedRow(1), "Name: Jhn X");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 2) << "Enter ends the line with CR LF";
}

TEST_F(KeyboardTest, ReadLineKeepsAtMostMaxBytesAndIgnoresControlKeys) {
  test_support::ScriptKeys(
      "ab\x03\x1b"
      "cdef\r");
  EXPECT_EQ(ReadLine(3), "abc");
  EXPECT_EQ(TrimmedRow(1), "abc");
  test_support::ScriptKeys("\r");
  EXPECT_EQ(ReadLine(3), "") << "an empty line is a line";
}

// The sysop's terminal hangs up halfway through a name: the line ends there,
// rather than wait for an Enter that can never come.
TEST(KeyboardLineTest, ReadLineEndsWithWhatWasTypedWhenTheTerminalsInputEnds) {
  int keys[2];
  ASSERT_EQ(::pipe(keys), 0);
  int screen = ::open("/dev/null", O_WRONLY);
  ConsoleStartOnFds(keys[0], screen);
  ASSERT_EQ(::write(keys[1], "Jo", 2), 2);
  ::close(keys[1]);
  EXPECT_EQ(ReadLine(255), "Jo");
  EXPECT_FALSE(LocalKeyboardPresent());
  for (int fd : {keys[0], screen}) ::close(fd);
}

TEST(KeyboardBufferTest, RegressionFullBufferCutAnExtendedKeyAfterItsZero) {
  // One letter and 512 F6 keys typed while the door is busy: 1025 key bytes
  // for a buffer of 1024. The last F6 must go whole, or the "C" typed next
  // would be read as its scan code, F9.
  int keys[2];
  ASSERT_EQ(::pipe(keys), 0);
  ::fcntl(keys[1], F_SETFL, O_NONBLOCK);
  int screen = ::open("/dev/null", O_WRONLY);
  ConsoleStartOnFds(keys[0], screen);
  std::string typed = "a";
  for (int i = 0; i < 512; ++i) typed += "\x1b[17~";
  ASSERT_EQ(::write(keys[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  EXPECT_TRUE(KeyPressed());
  ASSERT_EQ(::write(keys[1], "C", 1), 1);

  std::string read;
  while (KeyPressed()) read += static_cast<char>(ReadKey());
  for (int fd : {keys[0], keys[1], screen}) ::close(fd);

  std::string expected = "a";
  for (int i = 0; i < 511; ++i) expected += std::string("\0", 1) + static_cast<char>(scan::kF6);
  expected += "C";
  EXPECT_EQ(read, expected);
}

}  // namespace
}  // namespace platform
