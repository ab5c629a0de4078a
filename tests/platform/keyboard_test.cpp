#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/video.h"
#include "screentext.h"

namespace platform {
namespace {

using testing::TrimmedRow;

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetVideoForTest();
    ClearScriptedKeys();
  }
  void TearDown() override { ClearScriptedKeys(); }
};

TEST_F(KeyboardTest, ScriptedKeysReadInOrderWithExtendedKeysAsZeroAndScanCode) {
  ScriptKeys("a");
  ScriptExtendedKey(scan::kF9);
  EXPECT_EQ(ScriptedKeysLeft(), 3u);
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
  ScriptKeys("\bJo\bhn");
  ScriptExtendedKey(scan::kUp);
  ScriptKeys(" X\r");
  WriteText("Name: ");
  EXPECT_EQ(ReadLine(255), "Jhn X");
  EXPECT_EQ(TrimmedRow(1), "Name: Jhn X");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 2) << "Enter ends the line with CR LF";
}

TEST_F(KeyboardTest, ReadLineKeepsAtMostMaxBytesAndIgnoresControlKeys) {
  ScriptKeys("ab\x03\x1b" "cdef\r");
  EXPECT_EQ(ReadLine(3), "abc");
  EXPECT_EQ(TrimmedRow(1), "abc");
  ScriptKeys("\r");
  EXPECT_EQ(ReadLine(3), "") << "an empty line is a line";
}

}  // namespace
}  // namespace platform
