#include "doorlib/ansilocal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorlib/ansilocal_state.h"
#include "doorlib/bound_state.h"
#include "doorlib_test.h"
#include "recording_window.h"
#include "support/doorlib/fresh_state.h"

namespace {

struct InterpreterCase;

// What the interpreter keeps between writes.
const LocalAnsiState& Interpreter() { return LibraryState<LocalAnsiState>(); }

class LocalAnsiTest : public ::testing::Test {
 protected:
  void SetUp() override { UseLocalTextWindow(&window); }
  // Starts the case's window afresh, writes its texts, checks where it ends.
  void ExpectCase(const InterpreterCase& c);
  RecordingWindow window;
};

struct InterpreterCase {
  const char* name;
  int column, row;
  uint8_t attribute;
  std::vector<std::string> writes;  // each one LocalWrite, so sequences can be split
  std::string trace;
  int end_column, end_row;
  uint8_t end_attribute;
};

const std::string E = "\x1b";

const InterpreterCase kCases[] = {
    {"clear split after esc", 5, 5, 7, {E, "[2J"}, "[clear]", 1, 1, 7},
    {"clear split inside parameters", 5, 5, 7, {E + "[", "2", "J"}, "[clear]", 1, 1, 7},
    {"row and column", 3, 3, 7, {E + "[5;10H"}, "@10,5", 10, 5, 7},
    {"row alone goes to column 1", 3, 3, 7, {E + "[5H"}, "@1,5", 1, 5, 7},
    {"row and empty column does nothing", 3, 3, 7, {E + "[5;H"}, "", 3, 3, 7},
    {"F is H", 3, 3, 7, {E + "[7;2F"}, "@2,7", 2, 7, 7},
    {"bare H homes", 3, 3, 7, {E + "[H"}, "@1,1", 1, 1, 7},
    {"row 0 is outside", 3, 3, 7, {E + "[0;5H"}, "", 3, 3, 7},
    {"up in row 1 stays", 4, 1, 7, {E + "[A"}, "", 4, 1, 7},
    {"up 30 from row 3 stays", 4, 3, 7, {E + "[30A"}, "", 4, 3, 7},
    {"up 0 does not move", 4, 5, 7, {E + "[0A"}, "@4,5", 4, 5, 7},
    {"up without count moves one", 4, 5, 7, {E + "[A"}, "@4,4", 4, 4, 7},
    {"down, right, left by counts", 4, 5, 7, {E + "[3B" + E + "[10C" + E + "[2D"}, "@4,8@14,8@12,8", 12, 8, 7},
    {"right in column 80 stays", 80, 5, 7, {E + "[C"}, "", 80, 5, 7},
    {"count 65535 never wraps into the window", 4, 5, 7, {E + "[65535B" + E + "[65535D"}, "", 4, 5, 7},
    {"bare m is swallowed", 1, 1, 0x1E, {E + "[m"}, "", 1, 1, 0x1E},
    {"bare J is swallowed", 1, 1, 7, {E + "[Jx"}, "x", 2, 1, 7},
    {"J other than 2 does nothing", 1, 1, 7, {E + "[1J" + E + "[0J"}, "", 1, 1, 7},
    {"1; then m ends at 7", 1, 1, 0x1E, {E + "[1;m"}, "", 1, 1, 7},
    {"bright blue blinking on green", 1, 1, 7, {E + "[1;5;34;42m"}, "", 1, 1, 0xA9},
    {"colours keep blink and intensity", 1, 1, 0x9E, {E + "[37;40m"}, "", 1, 1, 0x8F},
    {"4, 7 and 8 are ignored", 1, 1, 0x1E, {E + "[4;7;8m"}, "", 1, 1, 0x1E},
    {"library colour sequence gives 8Ch", 1, 1, 7, {E + "[0;5;1;31;40m"}, "", 1, 1, 0x8C},
    {"K with parameter is swallowed", 6, 2, 7, {E + "[2K"}, "", 6, 2, 7},
    {"K clears to end of line", 6, 2, 7, {E + "[K"}, "[eol]", 6, 2, 7},
    {"save and restore cursor", 6, 2, 7, {E + "[s" + E + "[9;9H" + E + "[u"}, "@9,9@6,2", 6, 2, 7},
    {"s and u with parameters are swallowed", 6, 2, 7, {E + "[1s" + E + "[1u"}, "", 6, 2, 7},
    {"unknown finals are swallowed", 1, 1, 7, {E + "[5f" + E + "[?7h" + E + "[2l" + "ok"}, "7hok", 5, 1, 7},
    {"esc then x shows both", 1, 1, 7, {E + "x"}, "<1B>x", 3, 1, 7},
    {"esc esc [2J shows one esc then clears", 9, 9, 7, {E + E + "[2J"}, "<1B>[clear]", 1, 1, 7},
    {"semicolon after bracket drops sequence", 1, 1, 7, {E + "[;5H"}, "5H", 3, 1, 7},
    {"backspace in column 1 does nothing", 1, 4, 7, {"\b"}, "", 1, 4, 7},
    {"backspace in column 10 blanks 9", 10, 4, 7, {"\b"}, "<08> <08>", 9, 4, 7},
    {"delete acts as backspace", 10, 4, 7, {"\x7f"}, "<08> <08>", 9, 4, 7},
    {"tab from column 1", 1, 4, 7, {"\t"}, "        ", 9, 4, 7},
    {"tab from column 8", 8, 4, 7, {"\t"}, " ", 9, 4, 7},
    {"tab from column 9", 9, 4, 7, {"\t"}, "        ", 17, 4, 7},
    {"tab from column 75 runs to next row", 75, 4, 7, {"\t"}, "      ", 1, 5, 7},
    {"form feed clears", 9, 9, 7, {"\x0c"}, "[clear]", 1, 1, 7},
    {"form feed after esc is shown", 9, 9, 7, {E + "\x0c"}, "<1B><0C>", 11, 9, 7},
    {"tab after esc is shown", 9, 9, 7, {E + "\t"}, "<1B><09>", 11, 9, 7},
    {"nul ignored in text", 1, 1, 7, {std::string("a\0b", 3)}, "ab", 3, 1, 7},
    {"bell, cr and lf are written", 5, 5, 7, {"\a\r\n"}, "<07><0D><0A>", 1, 6, 7},
};

void LocalAnsiTest::ExpectCase(const InterpreterCase& c) {
  SCOPED_TRACE(c.name);
  test_support::RenewLibraryState<LocalAnsiState>();
  window = RecordingWindow{};
  window.x = c.column;
  window.y = c.row;
  window.attribute = c.attribute;
  for (const std::string& text : c.writes) LocalWrite(text);
  EXPECT_EQ(window.trace, c.trace);
  EXPECT_EQ(window.x, c.end_column);
  EXPECT_EQ(window.y, c.end_row);
  EXPECT_EQ(window.attribute, c.end_attribute);
  EXPECT_EQ(Interpreter().parser.EscapeLength(), 0u) << "sequence left open";
}

TEST_F(LocalAnsiTest, CarriesOutSequencesAndControls) {
  for (const InterpreterCase& c : kCases) ExpectCase(c);
}

// Read modulo 65536, each of these would land inside the window or act.
TEST_F(LocalAnsiTest, CountsPastSixteenBitsSaturateInsteadOfWrapping) {
  const InterpreterCase cases[] = {
      {"65537 right is not 1", 5, 3, 7, {E + "[65537C"}, "", 5, 3, 7},
      {"65537 up is not 1", 5, 3, 7, {E + "[65537A"}, "", 5, 3, 7},
      {"65538;65538 is not 2,2", 5, 3, 7, {E + "[65538;65538H"}, "", 5, 3, 7},
      {"row 65541 is not 5", 5, 3, 7, {E + "[65541H"}, "", 5, 3, 7},
      {"twenty digits stay huge", 5, 3, 7, {E + "[99999999999999999999D"}, "", 5, 3, 7},
      {"65538 J is not 2", 5, 3, 7, {E + "[65538J"}, "", 5, 3, 7},
      {"65567 m is not 31", 5, 3, 0x1E, {E + "[65567;65536m"}, "", 5, 3, 0x1E},
  };
  for (const InterpreterCase& c : cases) ExpectCase(c);
}

TEST_F(LocalAnsiTest, EveryParameterOfALongColourSequenceCounts) {
  std::string zeros;
  for (int i = 0; i < 100; ++i) zeros += "0;";
  ExpectCase({"100 resets, then red on blue", 1, 1, 0x1E, {E + "[1;" + zeros + "31;44m"}, "", 1, 1, 0x14});
}

TEST_F(LocalAnsiTest, ByteAtATimeMatchesOneWrite) {
  const std::string stream = "ab" + E + "[1;33;44mtext" + E + "[3;4H" + E + "[s\t" + E + E + "[K" + E + "[2Cx" + E +
                             "[u" + E + "[0m" + E + "[;9H" + E + "[2J\b";
  LocalWrite(stream);
  const RecordingWindow whole = window;

  window = RecordingWindow{};
  test_support::RenewLibraryState<LocalAnsiState>();
  for (char byte : stream) LocalPutChar(static_cast<uint8_t>(byte));
  EXPECT_EQ(window.trace, whole.trace);
  EXPECT_EQ(window.attribute, whole.attribute);
  EXPECT_EQ(window.x, whole.x);
  EXPECT_EQ(window.y, whole.y);
}

TEST_F(LocalAnsiTest, ParametersPastTheBufferAreDropped) {
  // ESC [ and 252 zeros and a 5 fill the 255 bytes; the digits after are lost,
  // so the row read is 5, not 5555.
  LocalWrite(E + "[" + std::string(252, '0') + "5");
  EXPECT_EQ(Interpreter().parser.EscapeLength(), kEscapeBufferCapacity);
  LocalWrite(std::string(1000, '5'));
  EXPECT_EQ(Interpreter().parser.EscapeLength(), kEscapeBufferCapacity);
  LocalWrite("H");
  EXPECT_EQ(window.trace, "@1,5");
  EXPECT_EQ(Interpreter().parser.EscapeLength(), 0u);
}

TEST_F(LocalAnsiTest, StateSurvivesBetweenWritesUntilReset) {
  LocalWrite(E + "[1");
  EXPECT_EQ(Interpreter().parser.EscapeLength(), 3u);
  test_support::RenewLibraryState<LocalAnsiState>();
  LocalWrite("5H");
  EXPECT_EQ(window.trace, "5H");
}

}  // namespace

namespace {

class LocalAnsiOnVideoTest : public DoorlibTest {
 protected:
  void SetUp() override {
    DoorlibTest::SetUp();
    UseApplicationWindow();
  }
};

TEST_F(LocalAnsiOnVideoTest, LargeCountsNeverWrapIntoTheWindow) {
  // 256 + 3 would land on row 3 if a coordinate were cut to a byte; 65537
  // would move one column and 65538;65538 land on 2,2 if a count were cut to
  // 16 bits.
  platform::GotoXY(5, 3);
  LocalWrite(E + "[256B" + E + "[65535A" + E + "[65537C" + E + "[258;5H" + E + "[65538;65538H");
  EXPECT_EQ(platform::WhereX(), 5);
  EXPECT_EQ(platform::WhereY(), 3);
}

TEST_F(LocalAnsiOnVideoTest, ClearAndColourReachVideoMemory) {
  LocalWrite("old" + E + "[0;1;37;44m" + E + "[2Jnew");
  EXPECT_EQ(RowText(1), "new");
  EXPECT_EQ(AttributeAt(1, 1), 0x1F);
  EXPECT_EQ(AttributeAt(80, 23), 0x1F) << "cleared in the current attribute";
  EXPECT_EQ(AttributeAt(1, 24), 0x07) << "rows 24-25 are outside the window";
}

TEST_F(LocalAnsiOnVideoTest, TabPastColumn80AndBackspaceBlankOnScreen) {
  platform::GotoXY(73, 2);
  LocalWrite("\t*");
  EXPECT_EQ(ScreenText(1, 3, 1), "*");
  LocalWrite(E + "[4;10Hab\b");
  EXPECT_EQ(ScreenText(10, 4, 2), "a ");
  EXPECT_EQ(platform::WhereX(), 11);
}

TEST_F(LocalAnsiOnVideoTest, RandomBytesKeepTheCursorInsideTheWindow) {
  uint32_t seed = 12345;
  std::string noise;
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Mostly sequence bytes, so parameters and finals meet in every order.
    const char alphabet[] = "\x1b[;0123456789ABCDHFJKmsu\t\b\x0c\x7f\r\nx";
    noise += (seed >> 16) % 4 == 0 ? static_cast<char>(seed >> 24) : alphabet[(seed >> 16) % (sizeof alphabet - 1)];
  }
  LocalWrite(noise);
  EXPECT_GE(platform::WhereX(), 1);
  EXPECT_LE(platform::WhereX(), 80);
  EXPECT_GE(platform::WhereY(), 1);
  EXPECT_LE(platform::WhereY(), 23);
  EXPECT_LE(Interpreter().parser.EscapeLength(), kEscapeBufferCapacity);
  EXPECT_EQ(RowText(24), "");
}

}  // namespace
