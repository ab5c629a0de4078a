#include "platform/pc/video.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/pc/clock.h"
#include "screentext.h"
#include "support/machine_controls.h"

namespace platform {
namespace {

using testing::ScreenAttr;
using testing::ScreenRow;
using testing::TrimmedRow;

class VideoTest : public ::testing::Test {
 protected:
};

TEST_F(VideoTest, WritingInTheLastColumnWrapsToTheNextRowOfTheWindow) {
  Window(11, 3, 20, 6);
  WriteText("0123456789AB");
  EXPECT_EQ(ScreenRow(3, 11, 20), "0123456789");
  EXPECT_EQ(ScreenRow(4, 11, 13), "AB ");
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 2);
  EXPECT_EQ(ScreenRow(3, 21, 21), " ") << "nothing is written outside the window";
}

TEST_F(VideoTest, GlyphRunsDrawWhatByteByByteWritingDraws) {
  const struct {
    const char* name;
    int left, top, right, bottom, column, row, length;
  } cases[] = {
      {"within a row", 1, 1, 80, 23, 5, 3, 20},
      {"ending on the right edge", 1, 1, 80, 23, 61, 3, 20},
      {"through the bottom right corner", 1, 1, 80, 23, 70, 22, 200},
      {"narrow window, rows and scrolls", 11, 3, 20, 6, 4, 2, 95},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string run;
    for (int i = 0; i < c.length; ++i) run += static_cast<char>(0x20 + i * 7 % 0xDF);  // no controls
    const auto draw = [&](void (*write)(std::string_view)) {
      test_support::SetVideoMode(3);
      for (int cell = 0; cell < kScreenColumns * kScreenRows; ++cell) VideoMemory()[cell * 2] = 'a' + cell % 26;
      Window(c.left, c.top, c.right, c.bottom);
      GotoXY(c.column, c.row);
      SetTextAttr(0x1E);
      write(run);
      return std::string(reinterpret_cast<const char*>(VideoMemory()), kVideoBytes) + "@" + std::to_string(WhereX()) +
             "," + std::to_string(WhereY());
    };
    EXPECT_EQ(draw(WriteGlyphs), draw(WriteText));
  }
}

TEST_F(VideoTest, GlyphRunsReachTheScreenEchoUntilTheWholeScreenIsCleared) {
  static std::string echoed;
  echoed.clear();
  SetScreenEcho([](uint8_t byte) { echoed += static_cast<char>(byte); });
  WriteGlyphs("abc");
  ClrScr();
  WriteGlyphs("def");
  SetScreenEcho(nullptr);
  EXPECT_EQ(echoed, "abc");
  EXPECT_EQ(ScreenRow(1, 1, 3), "def");
}

TEST_F(VideoTest, ScrollingMovesOnlyTheWindowAndFillsTheNewRowInTheTextAttribute) {
  WriteText("outside");
  Window(1, 2, 80, 4);
  WriteText("one\r\ntwo\r\nthree");
  SetTextAttr(0x1E);
  WriteText("\r\nfour");
  EXPECT_EQ(TrimmedRow(1), "outside");
  EXPECT_EQ(TrimmedRow(2), "two");
  EXPECT_EQ(TrimmedRow(3), "three");
  EXPECT_EQ(TrimmedRow(4), "four");
  EXPECT_EQ(ScreenAttr(80, 4), 0x1E);
  EXPECT_EQ(ScreenAttr(80, 3), 0x07);
  EXPECT_EQ(WhereY(), 3);
}

TEST_F(VideoTest, WrapInTheBottomRightCornerScrollsAtOnce) {
  Window(1, 1, 80, 23);
  GotoXY(80, 23);
  WriteChar('X');
  EXPECT_EQ(ScreenRow(22, 80, 80), "X");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 23);
  EXPECT_EQ(TrimmedRow(24), "") << "the status rows below the window stay";
}

TEST_F(VideoTest, ClrScrAndClrEolUseTheTextAttributeWithinTheWindow) {
  WriteText("abcdefghij");
  Window(3, 1, 8, 2);
  SetTextAttr(0x70);
  GotoXY(3, 1);
  ClrEol();
  EXPECT_EQ(ScreenRow(1, 1, 10), "abcd    ij");
  EXPECT_EQ(ScreenAttr(5, 1), 0x70);
  EXPECT_EQ(ScreenAttr(9, 1), 0x07);
  EXPECT_EQ(WhereX(), 3) << "ClrEol leaves the cursor";
  GotoXY(4, 2);
  ClrScr();
  EXPECT_EQ(ScreenRow(1, 1, 10), "ab      ij");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  EXPECT_EQ(CursorOnScreen().column, 3);
}

TEST_F(VideoTest, GotoXYOutsideTheWindowIsIgnored) {
  Window(1, 1, 80, 23);
  GotoXY(5, 6);
  const struct { int column, row; } outside[] = {{0, 1}, {1, 0}, {81, 1}, {1, 24}, {-1, -1}, {1 << 30, 1 << 30}};
  for (auto p : outside) {
    GotoXY(p.column, p.row);
    EXPECT_EQ(WhereX(), 5) << p.column << "," << p.row;
    EXPECT_EQ(WhereY(), 6) << p.column << "," << p.row;
  }
  Window(1, 24, 80, 25);
  GotoXY(2, 2);
  EXPECT_EQ(CursorOnScreen().row, 25) << "coordinates are relative to the window";
}

TEST_F(VideoTest, ControlBytesActOnTheCursorAndOthersShowTheirGlyph) {
  Window(5, 1, 80, 25);
  WriteChar(8);
  EXPECT_EQ(WhereX(), 1) << "backspace in column 1 stays";
  WriteText("ab\b");
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(ScreenRow(1, 5, 6), "ab") << "backspace only moves";
  WriteText("\ncd\r");
  EXPECT_EQ(ScreenRow(2, 6, 7), "cd") << "line feed keeps the column";
  EXPECT_EQ(WhereX(), 1);
  const uint32_t bells = BellsRung();
  WriteText("\a\x1b\x0c\xfe");
  EXPECT_EQ(BellsRung(), bells + 1);
  EXPECT_EQ(ScreenRow(2, 5, 7), "\x1b\x0c\xfe");
}

TEST_F(VideoTest, ClearingTheWholeScreenIsNoticedOnlyForTheFullWindow) {
  Window(1, 1, 80, 23);
  ClrScr();
  EXPECT_FALSE(WholeScreenCleared());
  Window(1, 1, 80, 25);
  ClrScr();
  EXPECT_TRUE(WholeScreenCleared());
}

TEST_F(VideoTest, ImpossibleWindowIsIgnored) {
  Window(2, 2, 10, 10);
  Window(5, 5, 4, 6);
  Window(0, 1, 80, 25);
  Window(1, 1, 81, 25);
  GotoXY(9, 9);
  EXPECT_EQ(CursorOnScreen().column, 10);
  EXPECT_EQ(CursorOnScreen().row, 10);
}

TEST_F(VideoTest, TextSegmentFollowsTheModeAndTheOtherOneIsNotTheScreen) {
  for (uint8_t mode : {3, 7}) {
    test_support::SetVideoMode(mode);
    const uint16_t text = mode == 7 ? kMonoTextSegment : kColourTextSegment;
    const uint16_t other = mode == 7 ? kColourTextSegment : kMonoTextSegment;
    EXPECT_EQ(VideoMode(), mode);
    EXPECT_EQ(RealModePointer(text, 0), VideoMemory());
    EXPECT_EQ(RealModePointer(text, 162), VideoMemory() + 162);
    EXPECT_NE(RealModePointer(other, 0), VideoMemory());
    EXPECT_EQ(*RealModePointer(kBiosDataSegment, 0x49), mode);
    EXPECT_EQ(*RealModePointer(kBiosDataSegment, 0x65), 0x29);
  }
}

TEST_F(VideoTest, TickWordIsFreshWheneverTheBiosDataAreaIsAsked) {
  // The PC's words are little-endian, whatever the host's order.
  const uint8_t* bytes = RealModePointer(kBiosDataSegment, 0x6C);
  EXPECT_EQ(bytes[0] | bytes[1] << 8, BiosTickCount());
}

TEST_F(VideoTest, CursorShapeStartsAsTheBiosLeavesIt) {
  EXPECT_EQ(BiosGetCursorShape(), 0x0607);
  BiosSetCursorShape(0x2000);
  EXPECT_EQ(BiosGetCursorShape(), 0x2000);
  test_support::SetVideoMode(3);
  EXPECT_EQ(BiosGetCursorShape(), 0x0607);
}

}  // namespace
}  // namespace platform
