// The question, the paged screen listing and the screen flaglist leaves.
#include <stdexcept>
#include <string>

#include "flaglist/flaglist_run.h"
#include "flaglist/log_files.h"
#include "flaglist/question.h"
#include "flaglist/screen_listing.h"
#include "flaglist_test.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/video.h"
#include "support/keyboard_script.h"
#include "support/machine_controls.h"

namespace {

using ScreenTest = FlaglistTest;

// A log of n lines "line 1" .. "line n", CR LF each.
std::string NumberedLog(int lines) {
  std::string log;
  for (int i = 1; i <= lines; ++i) log += "line " + std::to_string(i) + "\r\n";
  return log;
}

// Runs the screen listing with `keys` scripted; stops at the page where the
// script runs dry and reports whether the listing finished.
bool ListWithKeys(std::string_view keys) {
  test_support::ScriptKeys(keys);
  try {
    ShowLogOnScreen(kRequestLogName);
    return true;
  } catch (const std::logic_error&) {
    return false;
  }
}

TEST_F(ScreenTest, QuestionIsDrawnInItsColoursOnTheStartingBackground) {
  platform::SetTextAttr(0x17);  // light grey on blue when the program starts
  test_support::ScriptKeys("x");
  AskForListing();
  EXPECT_EQ(ScreenRowText(10), std::string(28, ' ') + "<S>creen or <P>rinter ?:");
  // One attribute per piece: < S > creen, " or ", < P > rinter, " ?:".
  const std::string expected_foregrounds = "BABDDDDDFFFFBABDDDDDDFFF";
  for (std::size_t i = 0; i < expected_foregrounds.size(); ++i) {
    const int fg = std::stoi(std::string(1, expected_foregrounds[i]), nullptr, 16);
    EXPECT_EQ(AttrAt(29 + static_cast<int>(i), 10), 0x10 | fg) << "column " << 29 + i;
  }
  EXPECT_EQ(platform::TextAttr(), 0x1B) << "colour 11 on the starting background afterwards";
}

TEST_F(ScreenTest, KeyChoosesTheListing) {
  struct Case {
    std::string keys;
    ListingChoice choice;
  };
  const Case cases[] = {
      {"S", ListingChoice::kScreen},
      {"s", ListingChoice::kScreen},
      {"P", ListingChoice::kPrinter},
      {"p", ListingChoice::kPrinter},
      {"\r", ListingChoice::kNone},
      {"q", ListingChoice::kNone},
      {std::string("\0\x1F", 2), ListingChoice::kNone},  // Alt+S: its scan code is not an S
  };
  for (const Case& c : cases) {
    test_support::ScriptKeys(c.keys);
    EXPECT_EQ(AskForListing(), c.choice) << "keys " << c.keys;
    EXPECT_EQ(test_support::ScriptedKeysLeft(), 0u) << "keys " << c.keys << ": the keystroke is taken whole";
    EXPECT_EQ(platform::WhereX(), 29 + 24) << "the key is not echoed";
  }
}

TEST_F(ScreenTest, FortyFiveLinesGivePagesOfTwentyTwentyAndFive) {
  WriteLog(NumberedLog(45));
  struct Page {
    int keys_before;
    int first_line;
    int lines;
  };
  for (const Page& page : {Page{0, 1, 20}, Page{1, 21, 20}, Page{2, 41, 5}}) {
    test_support::SetVideoMode(3);
    platform::SetTextAttr(0x0B);
    ASSERT_FALSE(ListWithKeys(std::string(page.keys_before, ' ')));
    for (int row = 1; row <= 23; ++row) {
      const int line = page.first_line + row - 1;
      const std::string expected = row <= page.lines ? "line " + std::to_string(line) : "";
      EXPECT_EQ(ScreenRowText(row), expected) << "page from line " << page.first_line << ", row " << row;
    }
    EXPECT_EQ(ScreenRowText(24), std::string(28, ' ') + "Strike any key to continue!");
    EXPECT_EQ(AttrAt(29, 24), 0x0A);
    EXPECT_EQ(AttrAt(1, 1), 0x0B);
  }
  EXPECT_TRUE(ListWithKeys("abc")) << "three keys end the listing";
}

TEST_F(ScreenTest, PageBoundaries) {
  struct Case {
    int lines;
    int pages;
  };
  // An empty log still shows one (empty) page and waits; 40 lines fill two pages exactly.
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{20, 1}, Case{21, 2}, Case{40, 2}}) {
    WriteLog(NumberedLog(c.lines));
    EXPECT_FALSE(ListWithKeys(std::string(c.pages - 1, ' '))) << c.lines << " lines";
    EXPECT_TRUE(ListWithKeys(std::string(c.pages, ' '))) << c.lines << " lines";
  }
}

TEST_F(ScreenTest, ExtendedKeyTurnsOnePageOnly) {
  WriteLog(NumberedLog(45));
  test_support::ScriptExtendedKey(platform::scan::kPgDn);
  try {
    ShowLogOnScreen(kRequestLogName);
  } catch (const std::logic_error&) {
  }
  EXPECT_EQ(ScreenRowText(1), "line 21");
}

TEST_F(ScreenTest, ControlBytesInARequestShowAsGlyphs) {
  // A caller typed a bell and backspaces to hide part of a name from the sysop.
  WriteLog("\r\nAnn  wants the following file from: Area,:\r\n\r\nEVIL\b\b\b\bGOOD\a\r");
  ASSERT_FALSE(ListWithKeys(""));
  EXPECT_EQ(ScreenRowText(4), "EVIL\b\b\b\bGOOD\a");
  EXPECT_EQ(platform::BellsRung(), 0u);
}

TEST_F(ScreenTest, ControlByteInTheLastColumnWrapsLikeAnyGlyph) {
  WriteLog(std::string(79, 'x') + "\b" + "y\r" + "next\r");
  ASSERT_FALSE(ListWithKeys(""));
  EXPECT_EQ(ScreenRow(1), std::string(79, 'x') + "\b");
  EXPECT_EQ(ScreenRowText(2), "y");
  EXPECT_EQ(ScreenRowText(3), "next");
}

TEST_F(ScreenTest, LoneCrRequestStandsOnItsOwnLine) {
  WriteLog("\r\nAnn  wants the following file from: Area,:\r\n\r\nFIRST.ZIP\rSECOND.ZIP\r");
  ASSERT_FALSE(ListWithKeys(""));
  EXPECT_EQ(ScreenRowText(4), "FIRST.ZIP");
  EXPECT_EQ(ScreenRowText(5), "SECOND.ZIP");
  EXPECT_EQ(ScreenRowText(6), "");
}

TEST_F(ScreenTest, LogIsFoundUnderItsUpperCaseName) {
  WriteScratchFile("FLAGGED.DAT", "upper\r\n");
  ASSERT_FALSE(ListWithKeys(""));
  EXPECT_EQ(ScreenRowText(1), "upper");
}

TEST_F(ScreenTest, RunEndsOnAClearScreenWithTheCursorOnRowTen) {
  WriteLog(NumberedLog(3));
  test_support::ScriptKeys("S ");
  EXPECT_EQ(ExitCodeOf(RunFlaglist), 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(ScreenRowText(row), "") << "row " << row;
  EXPECT_EQ(platform::CursorOnScreen().column, 1);
  EXPECT_EQ(platform::CursorOnScreen().row, 10);
}

TEST_F(ScreenTest, RegressionScreenListingCouldNotBeStopped) {
  WriteLog(NumberedLog(20 * 1000));
  EXPECT_TRUE(ListWithKeys("  \x1b")) << "Esc on the third page ends the listing";
  EXPECT_EQ(ScreenRowText(1).substr(0, 7), "line 41");
  // The run goes on to the archive and the fresh log as always.
  test_support::ScriptKeys("S \x1b");
  ASSERT_EQ(ExitCodeOf(RunFlaglist), 0);
  EXPECT_EQ(Archive(), NumberedLog(20 * 1000));
}

TEST_F(ScreenTest, LineLongerThanTheScreenShowsItsFirst255Bytes) {
  WriteLog(std::string(300, 'L') + "\r\nnext\r\n");
  ASSERT_FALSE(ListWithKeys(""));
  EXPECT_EQ(ScreenRowText(4).substr(0, 15), std::string(15, 'L'));
  EXPECT_EQ(ScreenRowText(5).substr(0, 4), "next");
}

}  // namespace
