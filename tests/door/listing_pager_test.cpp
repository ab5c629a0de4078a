#include "door/listing_pager.h"

#include <span>

#include "door_test.h"
#include "support/doorlib/fresh_state.h"
#include "support/doorlib/idle_steps.h"
#include "support/keyboard_script.h"

namespace {

const std::string kHeader = "\r\nAnn Smith  wants the following file from: SILICON PRAIRIE,:\r\n\r\n";

struct RequestCase {
  const char* what;
  std::string keys;  // after F, up to the request's end
  std::string logged;
};

class ListingPagerTest : public DoorAppTest {
 protected:
  void SetUp() override {
    DoorAppTest::SetUp();
    RequestSession().AreaLabel = "SILICON PRAIRIE,";
  }
  static void OpenListing(const std::string& bytes) {
    WriteFile("area.lst", bytes);
    ASSERT_EQ(RequestSession().ListingFile.Reset("area.lst"), 0);
  }
  static std::string Lines(int count) {
    std::string bytes;
    for (int n = 1; n <= count; ++n) bytes += "FILE" + std::to_string(n) + ".ZIP\r\n";
    return bytes;
  }
  static void OpenLog() {
    WriteFile("flagged.dat", "");
    RequestSession().RequestLog.Open();
  }
  // FlagPrompt with the keys; what the log holds afterwards.
  static std::string FlagWith(const std::string& keys) {
    test_support::ScriptKeys(keys);
    FlagPrompt();
    return ReadFile("flagged.dat");
  }
  // Each request flagged in turn lands under the one header as the case says.
  static void ExpectLoggedInTurn(std::span<const RequestCase> cases) {
    std::string expected = kHeader;
    for (const RequestCase& c : cases) {
      SCOPED_TRACE(c.what);
      expected += c.logged;
      EXPECT_EQ(FlagWith("F" + c.keys + "x"), expected);
      EXPECT_EQ(RequestSession().RequestText, c.logged);
      EXPECT_TRUE(RequestSession().HeaderWritten);
    }
  }
};

TEST_F(ListingPagerTest, LineIsShownAsItIsColouredByColumn) {
  const std::string line = "SQZPAK20.ZIP   118422  03-14-93  Squeeze-Pak archiver";
  OpenListing(line + "\r\n");
  ShowListingPage();
  EXPECT_EQ(RowText(2), line);
  EXPECT_EQ(RowText(1), "");
  const struct {
    int column;
    uint8_t attribute;
  } bands[] = {{1, 0x0E}, {13, 0x0E}, {14, 0x0A}, {23, 0x0A}, {24, 0x0C}, {33, 0x0C}, {34, 0x0B}, {53, 0x0B}};
  for (const auto& band : bands) EXPECT_EQ(AttributeAt(band.column, 2), band.attribute) << band.column;
  EXPECT_EQ(ScreenText(25, 22, 29), "ENTER CHOICE, OR <Q>UIT NOW: ");
  EXPECT_EQ(AttributeAt(25, 22), 0x0B);
  EXPECT_EQ(AttributeAt(42, 22), 0x0A);
  EXPECT_EQ(AttributeAt(43, 22), 0x0C);
  EXPECT_EQ(AttributeAt(45, 22), 0x0D);
}

TEST_F(ListingPagerTest, LinesEndingAtABandBoundaryTakeTheColourOfTheirLastColumn) {
  const struct {
    int length;
    uint8_t last_attribute;
  } cases[] = {{13, 0x0E}, {14, 0x0A}, {23, 0x0A}, {24, 0x0C}, {33, 0x0C}, {34, 0x0B}, {79, 0x0B}};
  for (const auto& c : cases) {
    test_support::RenewLibraryState<RequestSessionState>();
    OpenListing(std::string(static_cast<std::size_t>(c.length), 'x') + "\r\nNEXT\r\n");
    ShowListingPage();
    EXPECT_EQ(RowText(2), std::string(static_cast<std::size_t>(c.length), 'x')) << c.length;
    EXPECT_EQ(AttributeAt(c.length, 2), c.last_attribute) << c.length;
    EXPECT_EQ(RowText(3), "NEXT") << c.length;
  }
}

TEST_F(ListingPagerTest, WithoutAnsiEachLineIsStillShownWholeOneUnderAnother) {
  DoorSession().AnsiEnabled = false;
  const std::string first = "SQZPAK20.ZIP   118422  03-14-93  Squeeze-Pak archiver";
  OpenListing(first + "\r\nTWO.ZIP\r\n");
  ShowListingPage();
  EXPECT_EQ(RowText(1), first);
  EXPECT_EQ(RowText(2), "TWO.ZIP");
  EXPECT_EQ(RowText(3), "ENTER CHOICE, OR <Q>UIT NOW:");
}

TEST_F(ListingPagerTest, EighteenLinesFillOnePageAndANineteenthMakesASecond) {
  OpenListing(Lines(18));
  ShowListingPage();
  EXPECT_EQ(RowText(19), "FILE18.ZIP");
  EXPECT_TRUE(RequestSession().ListingFile.Eof());
  test_support::RenewLibraryState<RequestSessionState>();

  OpenListing(Lines(19));
  ShowListingPage();
  EXPECT_EQ(RowText(2), "FILE1.ZIP");
  EXPECT_EQ(RowText(19), "FILE18.ZIP");
  EXPECT_FALSE(RequestSession().ListingFile.Eof());
  ShowListingPage();
  EXPECT_EQ(RowText(2), "FILE19.ZIP");
  EXPECT_EQ(RowText(3), "");
  EXPECT_TRUE(RequestSession().ListingFile.Eof());
}

TEST_F(ListingPagerTest, EmptyListingShowsOneEmptyRowAndThePrompt) {
  OpenListing("");
  ShowListingPage();
  for (int row = 1; row <= 19; ++row) EXPECT_EQ(RowText(row), "") << row;
  EXPECT_EQ(ScreenText(25, 22, 16), "ENTER CHOICE, OR");
}

TEST_F(ListingPagerTest, UnusualListingBytesAreShownAndReadingEnds) {
  const std::string long_tail(300, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> rows;  // rows 2.. as shown
  } const cases[] = {
      {"a line within the first band", "TENCHARS.Z\r\nNEXT\r\n", {"TENCHARS.Z", "NEXT", ""}},
      {"no final line end", "ONE\r\nTWO", {"ONE", "TWO", ""}},
      {"lone CRs", "ONE\rTWO\rTHREE\r", {"ONE", "TWO", "THREE", ""}},
      {"Ctrl-Z in the middle", "ONE\r\nTW\x1AO\r\nTHREE\r\n", {"ONE", "TW", ""}},
      {"NUL bytes (the local screen skips them)", std::string("A\0B\r\nC\r\n", 7), {"AB", "C", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::RenewLibraryState<RequestSessionState>();
    OpenListing(c.bytes);
    ShowListingPage();
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(RowText(static_cast<int>(2 + i)), c.rows[i]) << "row " << 2 + i;
    }
    EXPECT_TRUE(RequestSession().ListingFile.Eof());
  }
}

TEST_F(ListingPagerTest, VeryLongLineShowsItsFirst288BytesAndTheNextLineFollows) {
  OpenListing(std::string(33, 'a') + std::string(300, 'b') + "\r\nNEXT\r\n");
  ShowListingPage();
  // 33 + 255 bytes wrap from row 2 to row 5; the other 45 are skipped with
  // the line end. The next line goes to row 3, over the wrapped part.
  EXPECT_EQ(RowText(2), std::string(33, 'a') + std::string(47, 'b'));
  EXPECT_EQ(RowText(3), "NEXT" + std::string(76, 'b'));
  EXPECT_EQ(RowText(4), std::string(80, 'b'));
  EXPECT_EQ(RowText(5), std::string(48, 'b'));
  EXPECT_TRUE(RequestSession().ListingFile.Eof());
}

TEST_F(ListingPagerTest, FlagPromptIsDrawnInPiecesAtColumn17) {
  OpenLog();
  FlagWith("X");
  EXPECT_EQ(ScreenText(17, 22, 36), "<F>lag file, E<X>IT or <C>ONTINUE ?:");
  const struct {
    int column;
    uint8_t attribute;
  } pieces[] = {{17, 0x0B}, {18, 0x0A}, {19, 0x0B}, {20, 0x0D}, {30, 0x0D}, {31, 0x0B}, {32, 0x0A},
                {33, 0x0B}, {34, 0x0D}, {37, 0x0F}, {40, 0x0B}, {41, 0x0A}, {42, 0x0B}, {43, 0x0D}};
  for (const auto& piece : pieces) EXPECT_EQ(AttributeAt(piece.column, 22), piece.attribute) << piece.column;
}

TEST_F(ListingPagerTest, PromptReturnsOnCOrXInEitherCaseAndIgnoresOtherKeys) {
  OpenLog();
  for (const char* keys : {"X", "x", "C", "c", "Qq\r9Zx", "\x1b[2Jc"}) {
    FlagWith(keys);
    EXPECT_EQ(RequestSession().PromptKey, static_cast<uint8_t>(std::string(keys).back())) << keys;
    EXPECT_EQ(test_support::ScriptedKeysLeft(), 0u) << keys;
  }
  EXPECT_EQ(ReadFile("flagged.dat"), "");
}

TEST_F(ListingPagerTest, RequestsAreLoggedAsTypedUnderOneHeader) {
  OpenLog();
  const RequestCase cases[] = {
      {"lone Enter", "\r", "\r"},
      {"twelve characters and Enter", "ABCDEFGH.ZIP\r", "ABCDEFGH.ZIP\r"},
      {"cut after the 13th keystroke, ended with CR", "ABCDEFGHIJKLM", "ABCDEFGHIJKLM\r"},
      {"CP437 glyphs stored", "\xFE\xFF\r", "\xFE\xFF\r"},
  };
  ExpectLoggedInTurn(cases);
}

TEST_F(ListingPagerTest, CutRequestLeavesTheNextKeyToThePrompt) {
  OpenLog();
  // 13 keystrokes end the entry; the 14th key, C, is the prompt's.
  EXPECT_EQ(FlagWith("fLONGFILENAME1C"), kHeader + "LONGFILENAME1\r");
  EXPECT_EQ(RequestSession().PromptKey, 'C');
}

TEST_F(ListingPagerTest, RequestEntryEchoesAfterItsLabelAndLogsOnlyWhenItEnds) {
  OpenLog();
  std::string entry_row, log_during_entry;
  uint8_t label_attribute = 0, echo_attribute = 0;
  // When the scripted caller pauses after "FAB", look at the screen and the
  // log, then let the caller finish the name.
  test_support::SetReadKeyIdleStep([&] {
    if (!entry_row.empty()) return;
    entry_row = ScreenText(20, 22, 30);
    label_attribute = AttributeAt(20, 22);
    echo_attribute = AttributeAt(48, 22);
    log_during_entry = ReadFile("flagged.dat");
    test_support::ScriptKeys("\rx");
  });
  EXPECT_EQ(FlagWith("FAB"), kHeader + "AB\r");
  EXPECT_EQ(entry_row, "Enter The Name of the File: AB");
  EXPECT_EQ(label_attribute, 0x0B);
  EXPECT_EQ(echo_attribute, 0x0E);
  EXPECT_EQ(log_during_entry, "");
}

TEST_F(ListingPagerTest, RegressionBackspaceAndControlBytesWereStoredRaw) {
  OpenLog();
  const RequestCase cases[] = {
      {"Backspace mends a typo", "QTERM41.ZP\bIP\r", "QTERM41.ZIP\r"},
      {"DEL mends a typo",
       "AB\x7f\x7f\x7f"
       "CD\r",
       "CD\r"},
      {"OSC title ended by BEL",
       "A\x1b]0;owned\x07"
       "B\r",
       "AB\r"},
      {"OSC ended by ESC \\", "A\x1b]2;x\x1b\\B\r", "AB\r"},
      {"CSI clear screen", "\x1b[2JX\r", "X\r"},
      {"other control bytes", "\x01\x1a\x0a\x07\x1fZ\r", "Z\r"},
      {"Enter inside an unended string still ends the request", "AB\x1bPKZ\r", "AB\r"},
      {"Enter inside an unended CSI still ends the request", "C\x1b[12\r", "C\r"},
      {"13 stored keystrokes, edits not counted", "ABCDEFGHIJK\b\bKLMN", "ABCDEFGHIKLMN\r"},
  };
  ExpectLoggedInTurn(cases);
  // The mended name shows on the local screen as it is stored.
  std::string entry_row;
  test_support::SetReadKeyIdleStep([&] {
    if (!entry_row.empty()) return;
    entry_row = ScreenText(48, 22, 4);
    test_support::ScriptKeys("\rx");
  });
  FlagWith("FAB\bC\x1b[2J");
  EXPECT_EQ(entry_row, "AC  ");
}

TEST_F(ListingPagerTest, RegressionThirteenKeystrokeRequestsRanTogether) {
  OpenLog();
  FlagWith("FABCDEFGHIJKLMFNOPQRSTUVWXYZx");
  EXPECT_EQ(ReadFile("flagged.dat"), kHeader + "ABCDEFGHIJKLM\rNOPQRSTUVWXYZ\r");
}

// The sysop fetched TWO.ZIP from the first area's board: a request from
// another area than the last header named gets a header of its own area.
TEST_F(ListingPagerTest, RegressionSecondAreasRequestWasFiledUnderTheFirstAreasHeader) {
  const std::string owl_header = "\r\nAnn Smith  wants the following file from: NIGHT OWL,:\r\n\r\n";
  OpenLog();
  FlagWith("FONE.ZIP\rX");
  RequestSession().AreaLabel = "NIGHT OWL,";
  FlagWith("FTWO.ZIP\rFTHREE.ZIP\rX");
  RequestSession().AreaLabel = "SILICON PRAIRIE,";
  FlagWith("FFOUR.ZIP\rX");
  EXPECT_EQ(ReadFile("flagged.dat"),
            kHeader + "ONE.ZIP\r" + owl_header + "TWO.ZIP\rTHREE.ZIP\r" + kHeader + "FOUR.ZIP\r");
}

}  // namespace
