#include "doorlib/statusline.h"

#include <cstring>

#include "doorlib/sysopkeys.h"
#include "doorlib_test.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "support/keyboard_script.h"
#include "support/virtual_clock.h"

namespace {

constexpr uint8_t kStatusAttribute = 0x70;

class StatusLineTest : public DoorlibTest {
 protected:
  void SetUp() override {
    DoorlibTest::SetUp();
    UseApplicationWindow();
    DoorSession().UserName = "Ann Lee";
    DoorSession().DoorName = "Vorthanex 1.0";  // 13 characters
    DoorSession().SecurityLevel = 30;
    DoorSession().StartHour = 12;
  }
  static void PutMarker(int column, int row) {
    uint8_t* cell = platform::VideoMemory() + (row - 1) * 160 + (column - 1) * 2;
    cell[0] = '#';
  }
  static bool StatusRowsAllInStatusColour() {
    for (int row = 24; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        if (AttributeAt(column, row) != kStatusAttribute) return false;
      }
    }
    return true;
  }
};

TEST_F(StatusLineTest, CallerFactsInTheirCells) {
  DoorStatusLine(true);
  EXPECT_EQ(RowText(24), " Ann Lee" + std::string(25, ' ') + "Vorthanex 1.0" + std::string(19, ' ') + "Time On  :   0");
  EXPECT_EQ(RowText(25), " Security Level: 30" + std::string(13, ' ') + "[HOME] For Help    (LOCAL)" +
                             std::string(7, ' ') + "Time Left : 60");
  EXPECT_EQ(ScreenText(52, 25, 7), "(LOCAL)");
  EXPECT_EQ(ScreenText(34, 24, 13), "Vorthanex 1.0");
  EXPECT_TRUE(StatusRowsAllInStatusColour());
}

TEST_F(StatusLineTest, RateTextCentredOnColumn55) {
  struct Case {
    int32_t rate;
    int column;
    const char* text;
  } const cases[] = {{2400, 52, "(2400)"}, {38400, 52, "(38400)"}, {300, 53, "(300)"}, {115200, 51, "(115200)"}};
  for (const Case& c : cases) {
    DoorSession().BaudRate = c.rate;
    DoorStatusLine(true);
    EXPECT_EQ(ScreenText(c.column, 25, static_cast<int>(std::strlen(c.text))), c.text) << c.rate;
  }
}

TEST_F(StatusLineTest, MinutesRightAlignedInThreeColumnsOrInFull) {
  struct Case {
    int16_t minutes_left;
    const char* shown;
  } const cases[] = {
      {-5, "Time Left : -5"}, {0, "Time Left :  0"}, {1000, "Time Left :1000"}, {-100, "Time Left :-100"}};
  test_support::UseVirtualClock({12, 5, 30, 0});  // 5 minutes on
  for (const Case& c : cases) {
    DoorSession().MinutesLeft = static_cast<int16_t>(c.minutes_left + 5);
    DoorStatusLine(true);
    EXPECT_EQ(ScreenText(66, 25, static_cast<int>(std::strlen(c.shown))), c.shown);
  }
  EXPECT_EQ(ScreenText(66, 24, 14), "Time On  :   5");
}

TEST_F(StatusLineTest, RegressionFourDigitTimeLeftScrolledTheStatusRows) {
  // Writing into column 80 of row 25 through the window scrolls rows 24-25 up.
  DoorSession().MinutesLeft = 1440;
  DoorStatusLine(true);
  EXPECT_EQ(ScreenText(66, 25, 15), "Time Left :1440");
  EXPECT_EQ(ScreenText(2, 24, 8), "Ann Lee ");
  EXPECT_EQ(ScreenText(66, 24, 14), "Time On  :   0");
  EXPECT_EQ(ScreenText(2, 25, 18), "Security Level: 30");
}

TEST_F(StatusLineTest, LongNameWrapsOntoRow25AndControlsShowAsGlyphs) {
  // 79 letters fill row 24 from column 2, the other 21 and the controls go on
  // row 25; the later texts are written over them.
  DoorSession().UserName = std::string(100, 'N') + "\r\n\a";
  DoorSession().DoorName = "";
  DoorStatusLine(true);
  EXPECT_EQ(ScreenText(2, 24, 64), std::string(64, 'N'));
  EXPECT_EQ(ScreenText(66, 24, 15), "Time On  :   0N");
  EXPECT_EQ(ScreenText(1, 25, 1), "N");
  EXPECT_EQ(ScreenText(2, 25, 18), "Security Level: 30");
  EXPECT_EQ(ScreenText(20, 25, 6), "NN\r\n\a ");
  EXPECT_EQ(ScreenText(66, 25, 14), "Time Left : 60");
}

TEST_F(StatusLineTest, DrawingLeavesTheApplicationCursorColourAndWindow) {
  platform::BiosSetCursorShape(0x0607);
  platform::GotoXY(10, 5);
  platform::SetTextAttr(0x1E);
  DoorStatusLine(true);
  EXPECT_EQ(platform::WhereX(), 10);
  EXPECT_EQ(platform::WhereY(), 5);
  EXPECT_EQ(platform::TextAttr(), 0x1E);
  EXPECT_EQ(platform::BiosGetCursorShape(), 0x0607);
  platform::GotoXY(1, 24);  // outside rows 1-23: ignored
  EXPECT_EQ(platform::WhereY(), 5);
  platform::GotoXY(1, 23);
  EXPECT_EQ(platform::WhereY(), 23);
}

TEST_F(StatusLineTest, CursorShapeIsReadOnceAndRestoredEveryTime) {
  platform::BiosSetCursorShape(0x0607);
  DoorStatusLine(false);
  platform::BiosSetCursorShape(0x000F);
  DoorStatusLine(false);
  EXPECT_EQ(platform::BiosGetCursorShape(), 0x0607);
  DoorHideCursor();
  EXPECT_EQ(platform::BiosGetCursorShape(), 0x2000);
  DoorShowCursor();
  EXPECT_EQ(platform::BiosGetCursorShape(), 0x0607);
}

TEST_F(StatusLineTest, RefreshOverwritesOnlyItsTextsAndFullRedrawClears) {
  DoorStatusLine(true);
  PutMarker(30, 24);
  DoorStatusLine(false);
  EXPECT_EQ(ScreenText(30, 24, 1), "#");
  DoorStatusLine(true);
  EXPECT_EQ(ScreenText(30, 24, 1), " ");
}

// The key wait redraws the rows on every key; one that would change nothing
// is skipped, but a text something else wrote over, or a fact that changed,
// is drawn again.
TEST_F(StatusLineTest, RefreshMendsAnOverwrittenTextAndShowsAChangedFact) {
  DoorStatusLine(true);
  DoorStatusLine(false);
  PutMarker(2, 24);
  DoorStatusLine(false);
  EXPECT_EQ(ScreenText(2, 24, 8), "Ann Lee ");
  DoorSession().SecurityLevel = 31;
  DoorStatusLine(false);
  EXPECT_EQ(ScreenText(2, 25, 18), "Security Level: 31");
}

TEST_F(StatusLineTest, DisabledStatusLineDrawsNothing) {
  DoorSession().StatusLineEnabled = false;
  const std::string before(reinterpret_cast<const char*>(platform::VideoMemory()), platform::kVideoBytes);
  DoorStatusLine(true);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(platform::VideoMemory()), platform::kVideoBytes), before);
}

TEST_F(StatusLineTest, HomeTogglesHelpWithAFullRedrawEachTime) {
  DoorStatusLine(true);
  PutMarker(50, 25);
  test_support::ScriptExtendedKey(platform::scan::kHome);
  EXPECT_EQ(DoorSysopKey(), 0);
  EXPECT_TRUE(DoorSession().StatusHelpShown);
  EXPECT_EQ(RowText(24), " [F6] Take 5 Minutes" + std::string(9, ' ') + "[ALT]+[D] Drop To DOS" + std::string(14, ' ') +
                             "[F9] Quit Door");
  EXPECT_EQ(RowText(25), " [F7] Give 5 Minutes" + std::string(9, ' ') + "[F10] Chat Mode");
  EXPECT_TRUE(StatusRowsAllInStatusColour());

  PutMarker(50, 25);
  test_support::ScriptExtendedKey(platform::scan::kHome);
  EXPECT_EQ(DoorSysopKey(), 0);
  EXPECT_FALSE(DoorSession().StatusHelpShown);
  EXPECT_EQ(ScreenText(2, 24, 8), "Ann Lee ");
  EXPECT_EQ(ScreenText(50, 25, 1), " ");
}

TEST_F(StatusLineTest, TimeKeysChangeMinutesAndRefreshWithoutClearing) {
  DoorSession().StatusHelpShown = true;
  DoorStatusLine(true);
  PutMarker(50, 25);
  test_support::ScriptExtendedKey(platform::scan::kF6);
  EXPECT_EQ(DoorSysopKey(), 0);
  EXPECT_EQ(DoorSession().MinutesLeft, 55);
  EXPECT_EQ(ScreenText(50, 25, 1), "#");
  EXPECT_EQ(ScreenText(2, 24, 19), "[F6] Take 5 Minutes");

  DoorSession().StatusHelpShown = false;
  for (int i = 0; i < 3; ++i) test_support::ScriptExtendedKey(platform::scan::kF7);
  for (int i = 0; i < 3; ++i) DoorSysopKey();
  EXPECT_EQ(DoorSession().MinutesLeft, 70);
  EXPECT_EQ(ScreenText(66, 25, 14), "Time Left : 70");
}

TEST_F(StatusLineTest, OrdinaryKeysPassAndUnknownExtendedKeysDoNothing) {
  test_support::ScriptKeys("a\xff");
  EXPECT_EQ(DoorSysopKey(), 'a');
  EXPECT_EQ(DoorSysopKey(), 0xFF);
  DoorStatusLine(true);
  const DoorSessionRecord before = DoorSession();
  const std::string screen(reinterpret_cast<const char*>(platform::VideoMemory()), platform::kVideoBytes);
  for (uint8_t scan : {platform::scan::kF1, platform::scan::kF8, platform::scan::kPgDn, platform::scan::kEnd}) {
    test_support::ScriptExtendedKey(scan);
    EXPECT_EQ(DoorSysopKey(), 0) << int{scan};
  }
  EXPECT_EQ(DoorSession().MinutesLeft, before.MinutesLeft);
  EXPECT_EQ(DoorSession().StatusHelpShown, before.StatusHelpShown);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(platform::VideoMemory()), platform::kVideoBytes), screen);
}

TEST_F(StatusLineTest, F10DuringChatDoesNothing) {
  DoorSession().InChat = true;
  test_support::ScriptExtendedKey(platform::scan::kF10);
  test_support::ScriptKeys("n");
  EXPECT_EQ(DoorSysopKey(), 0);
  EXPECT_EQ(test_support::ScriptedKeysLeft(), 1u) << "a second chat would have read the keyboard";
}

TEST_F(StatusLineTest, F9EndsTheProgramWithCodeZero) {
  test_support::ScriptExtendedKey(platform::scan::kF9);
  EXPECT_EQ(ExitCodeOf([] { DoorSysopKey(); }), 0);
}

}  // namespace
