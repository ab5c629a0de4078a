#include "door/title_screen.h"

#include "door_test.h"
#include "support/keyboard_script.h"
#include "support/machine_controls.h"

namespace {

const std::string kTitleBar =
    "\xDB" + std::string(15, '\x1F') + " F I L E   R E Q U E S T S " + std::string(14, '\x1F') + "\xDB";
const std::string kBoxBlank(72, ' ');
const std::string kKeyLine = "     Strike Any Key When ready!     ";
const char* const kBuiltIn[] = {
    " This Door is designed for the Purpose of Pooling efforts in obtaining  ",
    " Files from out of town bbs's, Please make sure that you use common     ",
    " sense when ordering files from this list, SOME bbs's these files are   ",
    " on, may be long distance. Not all requests will be filled, only if the ",
    " file looks worthwhile to the sysop will these requests be filled.      ",
};
constexpr uint8_t kBlue = 0x1E;     // (14, 1)
constexpr uint8_t kMagenta = 0x5B;  // (11, 5)

class TitleScreenTest : public DoorAppTest {
 protected:
  void SetUp() override {
    DoorAppTest::SetUp();
    test_support::SetCommandLine({"vorthanex", "door.cfg"});
  }
  static void ConfigWithLine7(const std::string& line7) {
    WriteFile("door.cfg", "GAP\r\nC:\\BBS\r\nBoard\r\nText\r\n0\r\nsix\r\n" + line7 + "\r\n");
  }
  static void ShowWithKey() {
    test_support::ScriptKeys(" ");
    ShowTitle();
  }
  static void ExpectRowInColour(int column, int row, const std::string& text, uint8_t attribute) {
    EXPECT_EQ(ScreenText(column, row, static_cast<int>(text.size())), text) << "row " << row;
    for (std::size_t i = 0; i < text.size(); ++i) {
      ASSERT_EQ(AttributeAt(column + static_cast<int>(i), row), attribute) << "row " << row << " +" << i;
    }
  }
};

TEST(HeadingSwitchTest, OnlyTheFourExactWordsSwitchItOn) {
  for (const char* on : {"y", "Y", "YES", "yes"}) EXPECT_TRUE(HeadingSwitchOn(on)) << on;
  for (const char* off : {"", "Yes", "yes ", " yes", "n", "NO", "yEs"}) {
    EXPECT_FALSE(HeadingSwitchOn(off)) << off;
  }
}

TEST_F(TitleScreenTest, SwitchOffShowsTheTitleBlockAndTheBuiltInBox) {
  WriteFile("door.cfg", "GAP\r\nC:\\BBS\r\n");  // no line 7: off
  ShowWithKey();
  EXPECT_EQ(ScreenText(12, 2, 58), kTitleBar);
  EXPECT_EQ(AttributeAt(12, 2), 0x5E) << "the cursor's cell, yellow on magenta";
  ExpectRowInColour(13, 2, kTitleBar.substr(1), kBlue);
  ExpectRowInColour(37, 4, "VORTHANEX", kBlue);
  ExpectRowInColour(38, 5, "VER 1.0", kBlue);
  ExpectRowInColour(34, 8, "by Quennebrakkel", kBlue);
  ExpectRowInColour(6, 10, kBoxBlank, kBlue);
  for (int i = 0; i < 5; ++i) ExpectRowInColour(6, 11 + i, kBuiltIn[i], kBlue);
  ExpectRowInColour(6, 16, kBoxBlank, kBlue);
  ExpectRowInColour(25, 21, kKeyLine, 0x9F);
  EXPECT_EQ(AttributeAt(1, 1), kMagenta) << "cleared in light cyan on magenta";
  EXPECT_EQ(AttributeAt(5, 12), kMagenta);
  EXPECT_EQ(platform::CursorOnScreen().column, 12);
  EXPECT_EQ(platform::CursorOnScreen().row, 2);
  EXPECT_EQ(platform::TextAttr(), 0x0B) << "light cyan on black after the key";
  EXPECT_EQ(test_support::ScriptedKeysLeft(), 0u);
}

TEST_F(TitleScreenTest, SwitchOnShowsTheHeadingLinesInABlankBox) {
  for (const char* line7 : {"YES", "y"}) {
    ConfigWithLine7(line7);
    WriteFile("heading.txt", "First heading line\r\nSecond one");
    ShowWithKey();
    EXPECT_EQ(ScreenText(6, 10, 20), " First heading line ") << line7;
    EXPECT_EQ(ScreenText(6, 11, 12), " Second one ") << line7;
    for (int row = 12; row <= 16; ++row) ExpectRowInColour(6, row, kBoxBlank, kBlue);
  }
}

TEST_F(TitleScreenTest, SwitchWithOnlyItsFirstLetterInCapitalsShowsTheBuiltInText) {
  ConfigWithLine7("Yes");
  ShowWithKey();  // no heading.txt on disk: it is not opened
  EXPECT_EQ(ScreenText(6, 11, 72), kBuiltIn[0]);
}

// A missing heading file is the sysop's mistake: the caller gets the
// built-in text and goes on, and DOOR_LOG says what is wrong.
TEST_F(TitleScreenTest, SwitchOnWithoutHeadingFileShowsTheBuiltInTextAndLogsTheCause) {
  LogToFile();
  ConfigWithLine7("yes");
  EXPECT_EQ(ExitCodeOf([] { ShowWithKey(); }), -1);
  EXPECT_EQ(ScreenText(6, 11, 72), kBuiltIn[0]);
  EXPECT_EQ(ScreenText(25, 21, 36), kKeyLine);
  EXPECT_NE(Logged().find("failure: heading.txt cannot be shown: file not found; the built-in title text is shown"),
            std::string::npos)
      << Logged();
}

TEST_F(TitleScreenTest, WithoutAnsiTheTextsFollowOneAnotherFromTheTopLeft) {
  DoorSession().AnsiEnabled = false;
  WriteFile("door.cfg", "GAP\r\n");
  platform::GotoXY(30, 12);
  ShowWithKey();
  std::string all = kTitleBar + "VORTHANEX" + "VER 1.0" + "by Quennebrakkel" + kBoxBlank;
  for (const char* line : kBuiltIn) all += line;
  all += kBoxBlank + kKeyLine + "\xDB";
  for (int row = 1; row * 80 <= static_cast<int>(all.size()); ++row) {
    EXPECT_EQ(ScreenText(1, row, 80), all.substr(static_cast<std::size_t>(row - 1) * 80, 80)) << row;
  }
}

}  // namespace
