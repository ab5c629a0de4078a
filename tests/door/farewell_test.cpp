#include <filesystem>
#include <vector>

#include "door_test.h"
#include "doorlib/output.h"
#include "farewell/ansi_prompt.h"
#include "farewell/farewell_art.h"
#include "farewell/farewell_screen.h"
#include "support/keyboard_script.h"

namespace {

constexpr uint8_t kLight = 0xB0, kDark = 0xB2;
constexpr uint8_t kFrame = 0x5B;  // (11, 5)
constexpr uint8_t kWedge = 0x1E;  // (14, 1)
constexpr uint8_t kWords = 0x0E;  // (14, 0)

class FarewellTest : public DoorAppTest {
 protected:
  void SetUp() override {
    DoorAppTest::SetUp();
    DoorSession().DoorName = "FILE ORDERING";
    DoorSession().BbsName = "The Lantern Room BBS";  // 20 characters
  }
};

TEST(FarewellArtTest, NineteenPiecesOfTheListedSizesMake151Records) {
  const std::size_t sizes[] = {80, 76, 80, 77, 77, 79, 80, 73, 80, 80, 80, 80, 80, 80, 80, 80, 80, 75, 57};
  std::string joined;
  for (int number = 1; number <= kFarewellArtPieces; ++number) {
    const std::string piece = FarewellArtPiece(number);
    EXPECT_EQ(piece.size(), sizes[number - 1]) << "piece " << number;
    if (number < kFarewellArtPieces) {
      EXPECT_TRUE(piece.ends_with("\x1b[40m\x1b[A")) << "piece " << number;
      joined += piece + "\r\n";
    } else {
      EXPECT_TRUE(piece.ends_with("\x1b[0m\x1b[255D"));
      joined += piece;
    }
  }
  EXPECT_EQ(FarewellArtBytes(), joined);
  EXPECT_EQ(joined.size(), kFarewellArtBytes);
  EXPECT_EQ(kFarewellArtBytes % kFarewellRecordBytes, 0u);
}

TEST_F(FarewellTest, ArtFileReplacesAnOlderOneByteForByteAndIsPrivate) {
  WriteFile("mybye.tmp", std::string(3000, 'x'));
  WriteFarewellArt();
  EXPECT_EQ(ReadFile("mybye.tmp"), FarewellArtBytes());
  EXPECT_EQ(std::filesystem::status("mybye.tmp").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The picture the art draws, cell by cell, with the overlay written over it.
struct ExpectedCell {
  uint8_t character = ' ';
  uint8_t attribute = 0;  // 0: any attribute (a cell the art leaves alone)
};
using Picture = std::vector<std::vector<ExpectedCell>>;  // [row][column], 1-based

void Paint(Picture& picture, int row, int from, int to, uint8_t character, uint8_t attribute) {
  for (int column = from; column <= to; ++column) picture[row][column] = {character, attribute};
}
void PaintText(Picture& picture, int row, int column, const std::string& text, uint8_t attribute) {
  for (char c : text) picture[row][column++] = {static_cast<uint8_t>(c), attribute};
}

Picture FarewellPicture() {
  Picture p(20, std::vector<ExpectedCell>(81));
  Paint(p, 3, 8, 73, kLight, kFrame);
  Paint(p, 19, 8, 73, kLight, kFrame);
  for (int row = 4; row <= 18; ++row) {
    Paint(p, row, 8, 8, kLight, kFrame);
    Paint(p, row, 73, 73, kLight, kFrame);
  }
  for (int row = 4; row <= 12; ++row) {
    Paint(p, row, 9, row + 6, kLight, kWedge);
    Paint(p, row, 76 - row, 72, kLight, kWedge);
  }
  PaintText(p, 6, 32, "Another Great Door!", kWords);
  PaintText(p, 7, 39, "by", kWords);
  PaintText(p, 8, 34, "Quennebrakkel", kWords);
  PaintText(p, 10, 30, "Now Returning You to:", 0x0C);
  Paint(p, 13, 9, 72, kLight, kWedge);
  Paint(p, 14, 9, 72, kDark, kWedge);
  const struct { int row, dark, blank; } foot[] = {{15, 10, 0}, {16, 7, 3}, {17, 5, 5}, {18, 10, 0}};
  for (const auto& f : foot) {
    Paint(p, f.row, 9, 8 + f.dark, kDark, kWedge);
    Paint(p, f.row, 9 + f.dark, 8 + f.dark + f.blank, ' ', kWedge);
    Paint(p, f.row, 73 - f.dark, 72, kDark, kWedge);
    Paint(p, f.row, 73 - f.dark - f.blank, 72 - f.dark, ' ', kWedge);
  }
  Paint(p, 18, 19, 62, ' ', kWedge);
  PaintText(p, 4, 34, "FILE ORDERING", 0x0A);
  PaintText(p, 12, 30, "The Lantern Room BBS", kWords);
  return p;
}

TEST_F(FarewellTest, PlaybackDrawsTheFramedPictureWithTheOverlay) {
  platform::WriteText(std::string(80 * 22, '#'));  // anything the art does not clear shows
  WriteFarewellArt();
  ShowFarewell();
  const Picture picture = FarewellPicture();
  for (int row = 1; row <= 19; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const ExpectedCell& cell = picture[row][column];
      ASSERT_EQ(Cell(column, row)[0], cell.character) << "(" << column << ", " << row << ")";
      if (cell.attribute != 0) {
        ASSERT_EQ(AttributeAt(column, row), cell.attribute) << "(" << column << ", " << row << ")";
      }
    }
  }
  for (int row = 20; row <= 23; ++row) EXPECT_EQ(RowText(row), "") << row;
}

TEST_F(FarewellTest, WithoutAnsiTheNamesFollowTheArtAtTheCursor) {
  DoorSession().AnsiEnabled = false;
  WriteFarewellArt();
  ShowFarewell();
  EXPECT_EQ(RowText(23), "FILE ORDERINGThe Lantern Room BBS");
  EXPECT_EQ(ScreenText(32, 6, 19), "Another Great Door!") << "the art itself is drawn";
}

TEST_F(FarewellTest, OverlayColumnsCentreOnColumnForty) {
  const struct {
    std::size_t length;
    int16_t column;
  } cases[] = {{13, 34}, {20, 30}, {0, 40}, {42, 19}, {78, 1}, {79, 1}, {255, 1}};
  for (const auto& c : cases) EXPECT_EQ(FarewellOverlayColumn(c.length), c.column) << c.length;
}

TEST_F(FarewellTest, DamagedArtFileEndsWithItsError) {
  WriteFile("mybye.tmp", FarewellArtBytes().substr(0, 1505));
  EXPECT_EQ(ExitCodeOf([] { ShowFarewell(); }), 100) << "short last record";
}

// A session that wrote no art of its own plays what is at the name: when it
// is missing, or a link was planted in its place, the art is written afresh
// and played, and the file a planted link points at is neither played to the
// caller nor written.
TEST_F(FarewellTest, MissingArtOrALinkInItsPlaceIsWrittenAfreshAndPlayed) {
  WriteFile("secret.txt", "not for the caller");
  for (const bool planted : {false, true}) {
    SCOPED_TRACE(planted ? "link planted" : "missing");
    RemoveFarewellArt();  // the art written in the last round is let go
    std::filesystem::remove("mybye.tmp");
    if (planted) std::filesystem::create_symlink("secret.txt", "mybye.tmp");
    EXPECT_EQ(ExitCodeOf([] { ShowFarewell(); }), -1) << "it returns";
    EXPECT_EQ(ScreenText(32, 6, 19), "Another Great Door!");
    EXPECT_FALSE(std::filesystem::is_symlink("mybye.tmp"));
    EXPECT_EQ(ReadFile("mybye.tmp"), FarewellArtBytes());
    EXPECT_EQ(ReadFile("secret.txt"), "not for the caller");
  }
}

class AnsiPromptTest : public DoorAppTest {
 protected:
  void SetUp() override {
    DoorAppTest::SetUp();
    DoorSession().AnsiEnabled = false;
  }
};

TEST_F(AnsiPromptTest, QuestionLinesThenTTurnsAnsiOnInEitherCase) {
  for (const char* key : {"T", "t"}) {
    DoorSession().AnsiEnabled = false;
    DoorClrScr();
    test_support::ScriptKeys(key);
    AskAnsi();
    EXPECT_TRUE(DoorSession().AnsiEnabled) << key;
    EXPECT_EQ(RowText(4), "");
    EXPECT_EQ(RowText(5), "                       This Door Uses Ansi code,");
    EXPECT_EQ(RowText(6), "                       Do You wish to Turn Ansi");
    EXPECT_EQ(RowText(7), "                       on, or exit?");
    EXPECT_EQ(RowText(10), "                      <T>urn ansi on, <E>xit ?");
    EXPECT_EQ(platform::CursorOnScreen().row, 11);
  }
}

TEST_F(AnsiPromptTest, EEndsTheProgramAndOtherKeysGoOnInPlainText) {
  for (const char* key : {"E", "e"}) {
    test_support::ScriptKeys(key);
    EXPECT_EQ(ExitCodeOf([] { AskAnsi(); }), 0) << key;
  }
  for (const char* key : {"\r", "x", "Q"}) {
    test_support::ScriptKeys(std::string(key) + "T");
    AskAnsi();
    EXPECT_FALSE(DoorSession().AnsiEnabled) << key;
    EXPECT_EQ(test_support::ScriptedKeysLeft(), 1u) << "one key, no second question";
    test_support::ClearScriptedKeys();
  }
}

TEST_F(AnsiPromptTest, AnsiFromTheDropFileSkipsTheQuestion) {
  DoorSession().AnsiEnabled = true;
  test_support::ScriptKeys("E");
  AskAnsi();
  EXPECT_EQ(RowText(5), "");
  EXPECT_EQ(test_support::ScriptedKeysLeft(), 1u);
}

}  // namespace
