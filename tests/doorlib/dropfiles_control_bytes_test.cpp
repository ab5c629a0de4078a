// Control bytes in a drop file's texts: every format, every text field it
// reads. A caller's name such as EVIL<ESC>E<ESC>&l0H<BEL><FF>NAME must not
// reach the request log, the screens or the printer as commands: each byte
// 0-31 and 127 becomes "?", the printable CP437 bytes stay.
#include "dropfiles_fixture.h"

namespace {

// No CR, LF or Ctrl-Z: in a line-oriented file those end the line or the file.
const std::string kHostile(
    "EVIL\x1B"
    "E\x1B&l0H\x07\x0C"
    "NAME\x00\x7F\x01\x08\x09\x1F \x80\xFE\xFF",
    27);
const std::string kShown = "EVIL?E?&l0H??NAME?????? \x80\xFE\xFF";
// A fixed-width field holds any byte: these as well.
const std::string kHostileField("E\x1B[2J\x07\x0D\x0A\x1A\x00\x7FX", 12);
const std::string kShownField = "E?[2J??????X";

class ControlBytesTest : public DropFileTest {
 protected:
  static std::string WithLines(std::string text, std::initializer_list<int> lines, const std::string& with) {
    for (const int line : lines) text = WithLine(text, line, with);
    return text;
  }
  static std::string Padded(const std::string& text, std::size_t width) {
    return text + std::string(width - text.size(), ' ');
  }
};

TEST_F(ControlBytesTest, EveryTextFieldOfEveryFormatKeepsOnlyPrintableBytes) {
  const std::string chain = HostFixture("wwiv-5.9", "chain.txt");
  struct Case {
    const char* format;
    const char* file_name;
    void (*reader)();
    std::string file;
    DropFields expected;
    bool node_too = false;  // the node, for DOOR_LOG, is a text field as well
  } const cases[] = {
      {"DOOR.SYS",
       "DOOR.SYS",
       ReadDoorSys,
       WithLines(Fixture("DOOR.SYS"), {4, 10, 11, 12}, kHostile),
       {kShown, kShown, kShown, 110, 42, 9600, 2, true},
       true},
      {"DORINFO1.DEF",
       "DORINFO1.DEF",
       ReadDorinfoDef,
       WithLines(Fixture("DORINFO1.DEF"), {7, 8, 9}, kHostile),
       {kShown + " " + kShown, kShown, "", 110, 42, 2400, 1, true}},
      {"CALLINFO.BBS",
       "CALLINFO.BBS",
       ReadCallinfoBbs,
       WithLines(Fixture("CALLINFO.BBS"), {1, 3, 17}, kHostile),
       {kShown, kShown, kShown, 110, 42, 9600, 2, true}},
      {"SFDOORS.DAT",
       "SFDOORS.DAT",
       ReadSfdoorsDat,
       WithLines(Fixture("SFDOORS.DAT"), {2}, kHostile),
       {kShown, "", "", 110, 42, 2400, 2, true}},
      {"TRITEL.SYS",
       "TRITEL.SYS",
       ReadTritelSys,
       WithLines(Fixture("TRITEL.SYS"), {2}, kHostile),
       {kShown, "", "", 110, 42, 14400, 2, true}},
      {"DOOR32.SYS",
       "DOOR32.SYS",
       ReadDoor32Sys,
       WithLines(Fixture("DOOR32.SYS"), {6, 7, 11}, kHostile),
       {kShown, "", "", 110, 42, 57600, 1, true},
       true},
      {"CHAIN.TXT",
       "chain.txt",
       ReadChainTxt,
       WithLines(chain, {2, 3}, kHostile),
       {kShown, "", "", 50, 49, 38400, 1, true}},
      {"CHAIN.TXT, the handle",
       "chain.txt",
       ReadChainTxt,
       WithLine(WithLine(chain, 2, kHostile), 3, ""),
       {kShown, "", "", 50, 49, 38400, 1, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::filesystem::remove_all(ScratchDir());
    std::filesystem::create_directory(ScratchDir());
    PutDropFile(c.file_name, c.file);
    EXPECT_EQ(ReadWith(c.reader), c.expected);
    if (c.node_too) {
      EXPECT_EQ(DoorSession().NodeNumber, kShown);
    }
  }
}

TEST_F(ControlBytesTest, PcboardAndUsersFieldsKeepOnlyPrintableBytes) {
  constexpr std::size_t kRecord = 2;  // the fixture's PCBOARD.SYS names record 2 of USERS
  std::string users = Fixture("USERS");
  users.replace((kRecord - 1) * 400 + 25, 24, Padded(kHostileField, 24));
  users.replace((kRecord - 1) * 400 + 61, 13, Padded(kHostileField, 13));
  PutDropFile("PCBOARD.SYS", Fixture("PCBOARD.SYS").replace(84, 25, Padded(kHostileField, 25)));
  PutDropFile("USERS", users);
  EXPECT_EQ(ReadWith(ReadPcboardSys), (DropFields{kShownField, kShownField, kShownField, 110, 42, 14400, 2, true}));
}

}  // namespace
