#include "doorlib/output.h"

#include "doorlib_test.h"

namespace {

const std::string E = "\x1b";

class OutputTest : public DoorlibTest {
 protected:
  void SetUp() override {
    DoorlibTest::SetUp();
    UseApplicationWindow();
    platform::SetTextAttr(7);
  }
  static std::string Screen() {
    return std::string(reinterpret_cast<const char*>(platform::VideoMemory()), platform::kVideoBytes);
  }
};

TEST(AnsiColorStringTest, BuildsResetThenWholeColour) {
  struct Case {
    int foreground, background;
    std::string sequence;
  } const cases[] = {
      {7, 0, E + "[0;37;40m"},      {14, 0, E + "[0;1;33;40m"}, {12, 8, E + "[0;5;1;31;40m"},
      {13, 8, E + "[0;5;1;35;40m"}, {11, 5, E + "[0;1;36;45m"}, {15, 9, E + "[0;5;1;37;44m"},
      {0, 0, E + "[0;30;40m"},      {1, 6, E + "[0;34;43m"},    {15, 15, E + "[0;5;1;37;47m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnsiColorString(static_cast<uint8_t>(c.background * 16 + c.foreground)), c.sequence)
        << c.foreground << "," << c.background;
  }
  EXPECT_EQ(AnsiColorString(0xFF).size(), 14u) << "the longest sequence";
}

TEST_F(OutputTest, EverySequenceSetsTheAttributeItWasBuiltFrom) {
  for (int attribute = 0; attribute < 256; ++attribute) {
    platform::SetTextAttr(attribute == 0 ? 0x11 : 0);
    LocalWrite(AnsiColorString(static_cast<uint8_t>(attribute)));
    ASSERT_EQ(platform::TextAttr(), attribute);
  }
}

TEST_F(OutputTest, SetColorWithBlinkRoundTripsThroughGetters) {
  DoorSetColor(12, 8);
  EXPECT_EQ(platform::TextAttr(), 0x8C);
  EXPECT_EQ(DoorGetFore(), 12);
  EXPECT_EQ(DoorGetBack(), 8);
  DoorSetColor(3, 1);
  DoorSetColor(DoorGetFore(), DoorGetBack());
  EXPECT_EQ(platform::TextAttr(), 0x13);
}

TEST_F(OutputTest, WithoutAnsiColourAndCursorRequestsDoNothing) {
  DoorSession().AnsiEnabled = false;
  platform::SetTextAttr(0x1E);
  platform::GotoXY(5, 5);
  const std::string before = Screen();
  DoorSetColor(12, 8);
  DoorGotoXY(1, 1);
  EXPECT_EQ(DoorGetFore(), 14);
  EXPECT_EQ(DoorGetBack(), 1);
  EXPECT_EQ(platform::WhereX(), 5);
  EXPECT_EQ(platform::WhereY(), 5);
  EXPECT_EQ(Screen(), before);
}

TEST_F(OutputTest, LineEndInGreyThenTheColourTheTextSet) {
  // Yellow on blue from inside the text; the CR LF on row 23 scrolls a new row in.
  platform::GotoXY(1, 23);
  DoorWriteLn("x" + E + "[0;1;33;44m");
  EXPECT_EQ(platform::TextAttr(), 0x1E);
  EXPECT_EQ(RowText(22), "x");
  EXPECT_EQ(AttributeAt(1, 23), 0x07);
  EXPECT_EQ(AttributeAt(80, 23), 0x07);
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 23);
}

TEST_F(OutputTest, LineEndWithoutAnsiKeepsTheColour) {
  DoorSession().AnsiEnabled = false;
  platform::SetTextAttr(0x1E);
  platform::GotoXY(1, 23);
  DoorWriteLn("x");
  EXPECT_EQ(AttributeAt(1, 23), 0x1E);
  EXPECT_EQ(platform::TextAttr(), 0x1E);
}

TEST_F(OutputTest, NumbersInDecimal) {
  for (int16_t number : {int16_t{-32768}, int16_t{0}, int16_t{32767}, int16_t{-1}}) {
    platform::ClrScr();
    DoorWriteNum(number);
    EXPECT_EQ(RowText(1), std::to_string(number));
  }
}

TEST_F(OutputTest, GotoXYRowFirstAndOutsideTheWindowStays) {
  DoorGotoXY(12, 2);
  EXPECT_EQ(platform::WhereX(), 12);
  EXPECT_EQ(platform::WhereY(), 2);
  DoorGotoXY(12, 24);
  DoorGotoXY(81, 3);
  EXPECT_EQ(platform::WhereX(), 12);
  EXPECT_EQ(platform::WhereY(), 2);
}

TEST_F(OutputTest, ClearScreenClearsTheWindowAndRefreshesTheStatusLine) {
  for (bool ansi : {true, false}) {
    DoorSession().AnsiEnabled = ansi;
    platform::Window(1, 1, 80, 25);
    platform::GotoXY(1, 25);
    platform::WriteText("#");
    UseApplicationWindow();
    DoorWrite("some text");
    DoorClrScr();
    EXPECT_EQ(RowText(1), "") << ansi;
    EXPECT_EQ(platform::WhereX(), 1);
    EXPECT_EQ(platform::WhereY(), 1);
    EXPECT_EQ(ScreenText(1, 25, 1), "#") << "status rows are not cleared first";
    EXPECT_EQ(ScreenText(2, 25, 16), "Security Level: ");
  }
}

TEST_F(OutputTest, EmptyTextChangesNothing) {
  platform::GotoXY(4, 4);
  const std::string before = Screen();
  DoorWrite("");
  EXPECT_EQ(Screen(), before);
  EXPECT_EQ(platform::WhereX(), 4);
  EXPECT_EQ(platform::TextAttr(), 7);
}

}  // namespace
