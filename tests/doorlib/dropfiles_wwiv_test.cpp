// The drop files WWIV 5.9 wrote for a caller in a chain, captured on Linux:
// its own CHAIN.TXT, whole and line by line, and the other formats it writes
// as the readers of those formats take them.
#include <cstdlib>

#include "dropfiles_fixture.h"

namespace {

class WwivDropFileTest : public DropFileTest {
 protected:
  static std::string CapturedDir() { return HostDir("wwiv-5.9"); }
  static std::string Captured(const std::string& name) { return HostFixture("wwiv-5.9", name); }
  static std::string WithCrLf(const std::string& text) {
    std::string out;
    for (const char c : WithoutCarriageReturns(text)) {
      if (c == '\n') out += '\r';
      out += c;
    }
    return out;
  }
};

// Marta Quill at 38400 on COM1 with 2999 seconds left: 49 whole minutes.
const DropFields kChainFields{"Marta Quill", "", "", 50, 49, 38400, 1, true};

TEST_F(WwivDropFileTest, ChainTxt) {
  const std::string f = Captured("chain.txt");
  struct Case {
    const char* name;
    std::string file;
    std::function<void(DropFields&)> change;
  } const cases[] = {
      {"as captured", f, nullptr},
      {"LF line ends only", WithoutCarriageReturns(f), nullptr},
      {"CR LF line ends", WithCrLf(f), nullptr},
      {"no real name: the handle", WithLine(f, 3, ""), [](DropFields& e) { e.UserName = "MARTA QUILL"; }},
      {"no ANSI", WithLine(f, 14, "0"), [](DropFields& e) { e.AnsiEnabled = false; }},
      {"logon at the BBS's keyboard", WithLine(WithLine(f, 20, "KB"), 21, "0"),
       [](DropFields& e) { e.BaudRate = 0, e.ComPort = 0; }},
      {"name cut at 255", WithLine(f, 3, std::string(300, 'N')),
       [](DropFields& e) { e.UserName = std::string(255, 'N'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutDropFile("chain.txt", c.file);
    DropFields expected = kChainFields;
    if (c.change) c.change(expected);
    EXPECT_EQ(ReadWith(ReadChainTxt), expected);
  }
}

// Whole minutes, rounded down, so the door never outlasts the BBS's own
// clock; an overdrawn part of a minute counts as a whole minute overdrawn.
TEST_F(WwivDropFileTest, ChainTxtSecondsLeftAsWholeMinutes) {
  struct Case {
    const char* line16;
    int16_t minutes;
  } const cases[] = {
      {"    2999.00", 49},
      {"60", 1},
      {"59.99", 0},
      {"0", 0},
      {"0.00", 0},
      {"120.", 2},
      {"+90", 1},
      {"-0.50", -1},
      {"-60", -1},
      {"-61.00", -2},
      {"86220", 1437},
      {"3000.5 s", 50},
      {"99999999999", 32767},
      {"-99999999999", -32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line16);
    PutDropFile("chain.txt", WithLine(Captured("chain.txt"), 16, c.line16));
    EXPECT_EQ(ReadWith(ReadChainTxt).MinutesLeft, c.minutes);
  }
}

TEST_F(WwivDropFileTest, ChainTxtFailures) {
  UseEmptyDropDirectory();
  EXPECT_EQ(FailureOf(ReadChainTxt), FailureText("\xFE ERROR: ", "CHAIN.TXT not found!"));
  const std::string f = Captured("chain.txt");
  for (const std::string& file : {WithLine(f, 16, "2999,00"), WithLine(f, 16, ".5"), WithLine(f, 16, "1e3"),
                                  WithLine(f, 16, "lots"), WithLine(f, 20, "kb"), WithLine(f, 11, "50,")}) {
    PutDropFile("chain.txt", file);
    EXPECT_EQ(FailureOf(ReadChainTxt), FailureText("\xFE ERROR reading from file: ", "CHAIN.TXT!")) << file;
  }
}

// The other files WWIV writes, read as each format's reader reads it: DOOR.SYS
// is right; DOOR32.SYS has seconds where minutes belong, DORINFO1.DEF the
// handle and an empty last name, CALLINFO.BBS "1" for its port line, and
// PCBOARD.SYS comes without a USERS file.
TEST_F(WwivDropFileTest, OtherFormatsAsTheirReadersTakeThem) {
  unsetenv("DOOR_COM1");
  DoorSession().DropPath = CapturedDir() + "/";
  struct Case {
    const char* type;
    void (*reader)();
    DropFields expected;
  } const cases[] = {
      {"GAP", ReadDoorSys, {"Marta Quill", "Tarrow, OR", "555-555-1234", 50, 48, 38400, 1, true}},
      {"DOOR32", ReadDoor32Sys, {"Marta Quill", "", "", 50, 2880, 0, 0, true}},
      {"RBBS", ReadDorinfoDef, {"MARTA QUILL ", "Tarrow, OR", "", 50, 48, 38400, 1, true}},
      {"WC", ReadCallinfoBbs, {"Marta Quill", " ", "555-555-1234", 50, 48, 9600, 0, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(ReadWith(c.reader), c.expected);
  }
  EXPECT_EQ(FailureOf(ReadPcboardSys), FailureText("\xFE ERROR: ", "USERS not found!"));
}

}  // namespace
