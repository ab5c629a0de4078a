// Chat mode and the screen repaint on the virtual PC (local sessions): word
// wrap read back from video memory, the keys of both sides, and the screen
// as it was afterwards.
#include <cstring>
#include <string>
#include <vector>

#include "chatshell_fixture.h"
#include "doorlib/chatshell.h"
#include "doorlib/output.h"
#include "doorlib/sysopkeys.h"
#include "platform/pc/cga_ports.h"
#include "platform/pc/keyboard.h"
#include "support/doorlib/idle_steps.h"
#include "support/keyboard_script.h"
#include "support/machine_controls.h"

namespace {

using ChatTest = chatshell_test::ChatShellTest;

// "\b \b" as the interpreter draws it: its backspace blanks the cell it moves to.
constexpr char kErased[] = "<08> <08> <08> <08>";

std::string Repeat(int count, char ch) { return std::string(static_cast<std::size_t>(count), ch); }

TEST_F(ChatTest, PutCharWrapsTheWordCutAtColumn79) {
  struct Case {
    const char* name;
    std::string typed;  // from column 1 of row 1
    char next;
    std::string row1, row2, row3;
    std::string drawn;  // what the next character made the interpreter draw
    int column, row;    // the cursor afterwards
  } const cases[] = {
      {"before column 80 the character is just written", "ab cd", 'e', "ab cde", "", "", "e", 7, 1},
      {"partial word moves down", Repeat(71, 'x') + " partial", 's', Repeat(71, 'x'), "partials", "",
       [] {
         std::string erase;
         for (int i = 0; i < 7; ++i) erase += kErased;
         return erase;
       }() +
           " <0D><0A>partials",
       9, 2},
      {"no blank: the screen wraps by itself", Repeat(79, 'a'), 'b', Repeat(79, 'a') + "b", "", "", "b", 1, 2},
      {"a blank in column 1 is no blank", std::string(" ").append(Repeat(78, 'a')), 'b',
       std::string(" ").append(Repeat(78, 'a')).append("b"), "", "", "b", 1, 2},
      {"blank in column 2: the longest word moved", "a " + Repeat(77, 'w'), 'q', "a", Repeat(77, 'w') + "q", "",
       [] {
         std::string erase;
         for (int i = 0; i < 77; ++i) erase += kErased;
         return erase;
       }() +
           " <0D><0A>" + Repeat(77, 'w') + "q",
       79, 2},
      // The blank goes into column 80, where the local screen wraps at once,
      // so the line end leaves row 2 empty.
      {"blank in column 79: nothing erased", Repeat(78, 'a') + " ", 'z', Repeat(78, 'a'), "", "z", " <0D><0A>z", 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ClrScr();
    DoorWrite(c.typed);
    tee_.Forget();
    ChatPutChar(static_cast<uint8_t>(c.next));
    EXPECT_EQ(RowText(1), c.row1);
    EXPECT_EQ(RowText(2), c.row2);
    EXPECT_EQ(RowText(3), c.row3);
    // Colour changes of DoorWriteLn's line end aside, only these bytes were drawn.
    std::string drawn = tee_.trace;
    for (std::size_t at; (at = drawn.find('{')) != std::string::npos;) drawn.erase(at, 4);
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_EQ(platform::WhereX(), c.column);
    EXPECT_EQ(platform::WhereY(), c.row);
  }
}

TEST_F(ChatTest, PutCharReadsTheRowAtTheMonochromeSegment) {
  test_support::SetVideoMode(7);
  UseApplicationWindow();
  DoorSession().VideoSegment = platform::kMonoTextSegment;
  DoorWrite(Repeat(75, 'x') + " abc");
  ChatPutChar('d');
  EXPECT_EQ(RowText(2), "abcd");
}

TEST_F(ChatTest, KeysOfTheSysopInWhiteEnterAsTwoLineEndsEscEnds) {
  test_support::ScriptKeys("hi\ryo\x1b");
  tee_.Forget();
  DoorChat(DoorSysopKey);
  const std::string until_clear = tee_.trace.substr(0, tee_.trace.find("[clear]"));
  EXPECT_EQ(until_clear,
            "<0D><0A>{0D}Chat mode entered..........{07}<0D><0A><0D><0A>"
            "{0F}hi{07}<0D><0A><0D><0A>{0F}yo"
            "{07}<0D><0A>{0D}Chat mode ended..........{07}<0D><0A>");
  EXPECT_FALSE(DoorSession().InChat);
  EXPECT_EQ(platform::GetTime().second, 1) << "the ended text stays for a second";
}

TEST_F(ChatTest, BlankAndBackspaceInColumn80AreWrittenWithoutAWrap) {
  struct Case {
    char key;
    std::string drawn;
  } const cases[] = {{' ', " "}, {'\b', kErased}};
  const std::string row = "aa " + Repeat(76, 'a');  // a blank to wrap at, were it a letter
  for (const Case& c : cases) {
    test_support::ScriptKeys(row + c.key + "\x1b");
    tee_.Forget();
    DoorChat(DoorSysopKey);
    const std::size_t typed = tee_.trace.find("{0F}");
    ASSERT_NE(typed, std::string::npos);
    EXPECT_EQ(tee_.trace.substr(typed, 4 + row.size() + c.drawn.size() + 4), "{0F}" + row + c.drawn + "{07}")
        << int(c.key);
  }
}

TEST_F(ChatTest, ScreenCursorAndColourAsTheyWereAfterChat) {
  DrawApplicationScreen(10, 5, 0x1E);
  const std::string before = Screen();
  test_support::ScriptKeys("some words typed in chat\r\rmore\x1b");
  DoorChat(DoorSysopKey);
  EXPECT_EQ(Screen().substr(0, 23 * 160), RepaintedFrom(before, 0x1E));
  EXPECT_EQ(platform::WhereX(), 10);
  EXPECT_EQ(platform::WhereY(), 5);
  EXPECT_EQ(platform::TextAttr(), 0x1E);
}

TEST_F(ChatTest, WithoutAnsiTheCharactersComeBackInOneColourAndTheCursorStaysAtRow23) {
  DoorSession().AnsiEnabled = false;
  DrawApplicationScreen(10, 5, 0x07);
  std::string expected = RepaintedFrom(Screen(), 0x07);
  for (std::size_t cell = 1; cell < expected.size(); cell += 2) expected[cell] = 0x07;
  test_support::ScriptKeys("x\x1b");
  DoorChat(DoorSysopKey);
  EXPECT_EQ(Screen().substr(0, 23 * 160), expected);
  EXPECT_EQ(platform::WhereX(), 79);
  EXPECT_EQ(platform::WhereY(), 23);
}

TEST_F(ChatTest, F10InsideChatDoesNothing) {
  test_support::ScriptExtendedKey(platform::scan::kF10);
  test_support::ScriptKeys("x\x1b");
  tee_.Forget();
  DoorChat(DoorSysopKey);
  const std::string& trace = tee_.trace;
  const std::size_t first = trace.find("Chat mode entered");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(trace.find("Chat mode entered", first + 1), std::string::npos);
  EXPECT_NE(trace.find("{0F}x"), std::string::npos);
}

TEST_F(ChatTest, F9InsideChatEndsTheProgram) {
  test_support::ScriptExtendedKey(platform::scan::kF9);
  EXPECT_EQ(ExitCodeOf([] { DoorChat(DoorSysopKey); }), 0);
}

TEST_F(ChatTest, RemoteSessionWithoutCarrierEndsTheProgramSilently) {
  DoorSession().BaudRate = 2400;
  test_support::ScriptKeys("x\x1b");
  tee_.Forget();
  EXPECT_EQ(ExitCodeOf([] { DoorChat(DoorSysopKey); }), 0);
  EXPECT_EQ(tee_.trace.find("{0F}x"), std::string::npos) << "nothing was typed after the carrier went";
}

TEST_F(ChatTest, StatusLineRefreshedOnceAMinuteAndNoTimeLimitInChat) {
  DoorSession().StartHour = 12;
  DoorSession().MinutesLeft = 1;
  DoorStatusLine(true);
  std::vector<std::string> minutes_on;
  test_support::SetChatIdleStep([&] {
    minutes_on.push_back(ScreenText(77, 24, 3));
    platform::AdvanceVirtualClockMs(30'000);
    if (minutes_on.size() == 8) test_support::ScriptKeys("\x1b");
  });
  EXPECT_EQ(ExitCodeOf([] { DoorChat(DoorSysopKey); }), -1) << "chat outlasts the caller's minute";
  // Passes at 0, 30, 60 s see no refresh; more than 60 s, at 90 s, does, and
  // the next one comes more than 60 s later, at 180 s.
  const std::vector<std::string> expected = {"  0", "  0", "  0", "  1", "  1", "  1", "  3", "  3"};
  EXPECT_EQ(minutes_on, expected);
}

TEST_F(ChatTest, RepaintSendsOneColourSequenceForAScreenOfOneAttribute) {
  std::vector<uint8_t> saved(platform::kVideoBytes);
  for (std::size_t cell = 0; cell < saved.size(); cell += 2) {
    saved[cell] = static_cast<uint8_t>('a' + cell / 2 % 26);
    saved[cell + 1] = 0x1E;
  }
  for (bool ansi : {true, false}) {
    SCOPED_TRACE(ansi ? "with ANSI" : "without ANSI");
    DoorSession().AnsiEnabled = ansi;
    platform::SetTextAttr(7);
    platform::ClrScr();
    tee_.Forget();
    DoorRepaint(saved.data());
    EXPECT_EQ(tee_.colour_changes, ansi ? 1 : 0);
    std::string glyphs = tee_.trace;
    for (std::size_t at; (at = glyphs.find('{')) != std::string::npos;) glyphs.erase(at, 4);
    EXPECT_EQ(glyphs.size(), 1838u);
    EXPECT_EQ(ScreenText(78, 23, 1), std::string(1, static_cast<char>(saved[(22 * 80 + 77) * 2])));
    EXPECT_EQ(ScreenText(79, 23, 2), "  ");
  }
}

TEST_F(ChatTest, RepaintColourOnlyWhereTheAttributeChangesBlackFirstCellNone) {
  std::vector<uint8_t> saved(platform::kVideoBytes);
  for (std::size_t cell = 0; cell < saved.size(); cell += 2) {
    saved[cell] = 'x';
    saved[cell + 1] = cell < 20 ? 0x00 : (cell < 40 ? 0x4F : 0x00);  // 10 black, 10 white on red, black
  }
  DoorRepaint(saved.data());
  EXPECT_EQ(tee_.colour_changes, 2);
  EXPECT_EQ(AttributeAt(11, 1), 0x4F);
  EXPECT_EQ(AttributeAt(21, 1), 0x00);
}

TEST_F(ChatTest, SaveAndRestoreMoveRectanglesRowAfterRow) {
  uint8_t* video = platform::VideoMemory();
  for (int i = 0; i < platform::kVideoBytes; ++i) video[i] = static_cast<uint8_t>(i * 7);
  const std::string before = Screen();
  std::vector<uint8_t> box(3 * 2 * 2, 0);
  DoorSaveScreen(79, 24, 80, 25, box.data());  // the bottom right corner, 2 x 2
  const std::vector<uint8_t> expected = {video[(23 * 80 + 78) * 2],
                                         video[(23 * 80 + 78) * 2 + 1],
                                         video[(23 * 80 + 79) * 2],
                                         video[(23 * 80 + 79) * 2 + 1],
                                         video[(24 * 80 + 78) * 2],
                                         video[(24 * 80 + 78) * 2 + 1],
                                         video[(24 * 80 + 79) * 2],
                                         video[(24 * 80 + 79) * 2 + 1],
                                         0,
                                         0,
                                         0,
                                         0};
  EXPECT_EQ(box, expected) << "nothing written past the rectangle";
  std::memset(video, 0, platform::kVideoBytes);
  DoorRestoreScreen(79, 24, 80, 25, box.data());
  EXPECT_EQ(std::memcmp(video + (23 * 80 + 78) * 2, before.data() + (23 * 80 + 78) * 2, 4), 0);
  EXPECT_EQ(std::memcmp(video + (24 * 80 + 78) * 2, before.data() + (24 * 80 + 78) * 2, 4), 0);
  EXPECT_EQ(video[(23 * 80 + 77) * 2], 0) << "nothing restored outside the rectangle";
}

TEST_F(ChatTest, SnowCheckBlanksTheDisplayAroundEachCopy) {
  *platform::RealModePointer(platform::kBiosDataSegment, 0x65) = 0x29;
  uint8_t line[158];
  platform::SetSnowCheck(false);  // as DoorStart leaves it
  DoorSaveScreen(1, 1, 79, 1, line);
  EXPECT_TRUE(platform::CgaModeControlWrites().empty()) << "snow check is off";
  platform::SetSnowCheck(true);
  DoorSaveScreen(1, 1, 79, 1, line);
  DoorRestoreScreen(1, 1, 79, 1, line);
  platform::SetSnowCheck(false);
  const std::vector<uint8_t> expected = {0x25, 0x29, 0x25, 0x29};
  EXPECT_EQ(platform::CgaModeControlWrites(), expected);
}

}  // namespace
