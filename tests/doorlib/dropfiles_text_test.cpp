// DOOR.SYS, DORINFO1.DEF, CALLINFO.BBS, SFDOORS.DAT and TRITEL.SYS: each
// format's fields from a whole fixture file, then the fixture with one or two
// lines changed.
#include <cstdlib>

#include "dropfiles_fixture.h"

namespace {

struct LineCase {
  const char* name;
  std::string file;
  std::function<void(DropFields&)> change;  // from the fixture's own fields
};

class LineDropFileTest : public DropFileTest {
 protected:
  void ExpectEach(const char* file_name, void (*reader)(), const DropFields& fixture_fields,
                  const std::vector<LineCase>& cases) {
    for (const LineCase& c : cases) {
      SCOPED_TRACE(c.name);
      PutDropFile(file_name, c.file);
      DropFields expected = fixture_fields;
      if (c.change) c.change(expected);
      EXPECT_EQ(ReadWith(reader), expected);
    }
  }
  void ExpectReadingFailure(const char* file_name, void (*reader)(), const std::string& file, const std::string& first,
                            const std::string& last) {
    PutDropFile(file_name, file);
    EXPECT_EQ(FailureOf(reader), FailureText(first, last));
  }
  // A file that cannot be read, then no file at all.
  void ExpectFailures(const char* file_name, void (*reader)(), const std::string& unreadable,
                      const std::string& reading_last) {
    ExpectReadingFailure(file_name, reader, unreadable, "\xFE ERROR reading from file: ", reading_last);
    std::filesystem::remove(ScratchDir() + "/" + file_name);
    EXPECT_EQ(FailureOf(reader), FailureText("\xFE ERROR: ", std::string(file_name) + " not found!"));
  }
};

TEST_F(LineDropFileTest, DoorSys) {
  const std::string f = Fixture("DOOR.SYS");
  const DropFields fixture{"Marta Quill", "Harbour Falls, ME", "207 555-0143", 110, 42, 9600, 2, true};
  // clang-format off
  ExpectEach("DOOR.SYS", ReadDoorSys, fixture, {
      {"the fixture", f, nullptr},
      {"LF line ends", WithoutCarriageReturns(f), nullptr},
      {"lone CR line ends", WithoutLineFeeds(f), nullptr},
      {"last line read without its line end", FirstLines(f, 20).substr(0, FirstLines(f, 20).size() - 2), nullptr},
      {"COM0 ignores the rate", WithLine(f, 1, "COM0:"), [](DropFields& e) { e.ComPort = 0, e.BaudRate = 0; }},
      {"COM0 leaves line 2 unread", WithLine(WithLine(f, 1, "COM0"), 2, "fast"),
       [](DropFields& e) { e.ComPort = 0, e.BaudRate = 0; }},
      {"port without a colon", WithLine(f, 1, "COM4"), [](DropFields& e) { e.ComPort = 4; }},
      {"port line too short", WithLine(f, 1, "COM"), [](DropFields& e) { e.ComPort = 0, e.BaudRate = 0; }},
      {"port digit a letter", WithLine(f, 1, "COMX:"), [](DropFields& e) { e.ComPort = 0, e.BaudRate = 0; }},
      {"gr in lower case", WithLine(f, 20, "gr"), [](DropFields& e) { e.AnsiEnabled = false; }},
      {"NG", WithLine(f, 20, "NG"), [](DropFields& e) { e.AnsiEnabled = false; }},
      {"GR with a blank", WithLine(f, 20, "GR "), [](DropFields& e) { e.AnsiEnabled = false; }},
      {"security past 16 bits keeps the low 16", WithLine(f, 15, "70000"),
       [](DropFields& e) { e.SecurityLevel = 70000 - 65536; }},
      {"security 65535 is -1", WithLine(f, 15, "65535"), [](DropFields& e) { e.SecurityLevel = -1; }},
      {"signed numbers", WithLine(WithLine(f, 15, "-5"), 19, "+17"),
       [](DropFields& e) { e.SecurityLevel = -5, e.MinutesLeft = 17; }},
      {"text after the number", WithLine(f, 19, "  30 minutes"), [](DropFields& e) { e.MinutesLeft = 30; }},
      {"tab after the number", WithLine(f, 19, "30\tmin"), [](DropFields& e) { e.MinutesLeft = 30; }},
      {"empty numeric line reads 0 and shifts nothing", WithLine(f, 15, ""),
       [](DropFields& e) { e.SecurityLevel = 0; }},
      {"name cut at 255", WithLine(f, 10, std::string(300, 'N')),
       [](DropFields& e) { e.UserName = std::string(255, 'N'); }},
      {"CP437 kept, a NUL a ?", WithLine(f, 11, std::string("S\x84o Paulo\0X", 11)),
       [](DropFields& e) { e.UserCity = "S\x84o Paulo?X"; }},
  });
  // clang-format on
}

TEST_F(LineDropFileTest, DoorSysFoundWhateverTheCaseOfItsName) {
  for (const char* on_disk : {"door.sys", "Door.Sys"}) {
    SCOPED_TRACE(on_disk);
    std::filesystem::remove_all(ScratchDir());
    std::filesystem::create_directory(ScratchDir());
    PutDropFile(on_disk, Fixture("DOOR.SYS"));
    EXPECT_EQ(ReadWith(ReadDoorSys).UserName, "Marta Quill");
  }
}

TEST_F(LineDropFileTest, DoorSysThroughAMappedDosDrive) {
  std::filesystem::create_directories(ScratchDir() + "/BBS/NODE1");
  WriteScratchFile("BBS/NODE1/DOOR.SYS", Fixture("DOOR.SYS"));
  setenv("DOOR_DRIVE_C", ScratchDir().c_str(), 1);
  DoorSession().DropPath = "c:\\bbs\\node1\\";
  EXPECT_EQ(ReadWith(ReadDoorSys).UserName, "Marta Quill");
  unsetenv("DOOR_DRIVE_C");
}

// A file that ends before the last line its format reads is another BBS's
// drop file under this name, or a cut one: refused, naming what it holds,
// rather than read as a caller with no time and no ANSI.
TEST_F(LineDropFileTest, FileEndingBeforeItsFormatsLastLineIsRefused) {
  const std::string door32 = Fixture("DOOR32.SYS");
  const std::string door_sys = Fixture("DOOR.SYS");
  struct Case {
    const char* file_name;
    void (*reader)();
    std::string bytes;
    const char* holds;
    int needed;
  } const cases[] = {
      {"DOOR.SYS", ReadDoorSys, door32, "has only 11 lines", 20},
      {"DOOR.SYS", ReadDoorSys, FirstLines(door_sys, 19), "has only 19 lines", 20},
      {"DOOR.SYS", ReadDoorSys, FirstLines(door_sys, 12) + "\x1A" + door_sys.substr(FirstLines(door_sys, 12).size()),
       "has only 12 lines", 20},
      {"DOOR.SYS", ReadDoorSys, "", "is empty", 20},
      {"DORINFO1.DEF", ReadDorinfoDef, FirstLines(Fixture("DORINFO1.DEF"), 9), "has only 9 lines", 12},
      {"CALLINFO.BBS", ReadCallinfoBbs, FirstLines(Fixture("CALLINFO.BBS"), 1), "has only 1 line", 29},
      {"SFDOORS.DAT", ReadSfdoorsDat, FirstLines(Fixture("SFDOORS.DAT"), 7), "has only 7 lines", 11},
      {"TRITEL.SYS", ReadTritelSys, FirstLines(Fixture("TRITEL.SYS"), 12), "has only 12 lines", 13},
      {"DOOR32.SYS", ReadDoor32Sys, FirstLines(door32, 6), "has only 6 lines", 11},
      {"CHAIN.TXT", ReadChainTxt, door32, "has only 11 lines", 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file_name) + " " + c.holds);
    PutDropFile(c.file_name, c.bytes);
    EXPECT_EQ(FailureOf(c.reader),
              FailureText("\xFE ERROR: ", std::string(c.file_name) + " " + c.holds + ", too few for a " + c.file_name +
                                              " (the door reads up to line " + std::to_string(c.needed) +
                                              "): is it another BBS's drop file?"));
    std::filesystem::remove(ScratchDir() + "/" + c.file_name);
  }
}

TEST_F(LineDropFileTest, DirectoryInPlaceOfTheDropFileIsAFailureNotACrash) {
  std::filesystem::create_directory(ScratchDir() + "/DOOR.SYS");
  UseEmptyDropDirectory();
  EXPECT_EQ(FailureOf(ReadDoorSys), FailureText("\xFE ERROR: ", "DOOR.SYS not found!"));
}

TEST_F(LineDropFileTest, DoorSysFailures) {
  DoorSession().DropPath = "c:\\bbs\\";
  EXPECT_EQ(FailureOf(ReadDoorSys), "\a\a\xFE ERROR: C:\\BBS\\DOOR.SYS not found!\r\n");

  const std::string f = Fixture("DOOR.SYS");
  const std::string first = "\xFE ERROR: Could not read from file: ";
  ExpectReadingFailure("DOOR.SYS", ReadDoorSys, WithLine(f, 19, "42,"), first, "DOOR.SYS");
  ExpectReadingFailure("DOOR.SYS", ReadDoorSys, WithLine(f, 2, "9600baud"), first, "DOOR.SYS");
  ExpectReadingFailure("DOOR.SYS", ReadDoorSys, WithLine(f, 15, "-"), first, "DOOR.SYS");
}

// A Linux path is shown as the configuration gives it, with "/" before the
// file's name; a DOS path in capitals, as DOS shows it.
TEST_F(LineDropFileTest, MessagesShowAHostPathAsGiven) {
  struct Case {
    const char* drop_path;
    void (*reader)();
    const char* message;
  } const cases[] = {
      {"/tmp/Enigma/drop/node1/", ReadDoorSys, "\xFE ERROR: /tmp/Enigma/drop/node1/DOOR.SYS not found!"},
      {"drop/Node1/", ReadCallinfoBbs, "\xFE ERROR: drop/Node1/CALLINFO.BBS not found!"},
      {"/srv/Bbs/", ReadChainTxt, "\xFE ERROR: /srv/Bbs/CHAIN.TXT not found!"},
      {"/srv/Bbs/", ReadPcboardSys, "\xFE ERROR: /srv/Bbs/PCBOARD.SYS not found!"},
      {"c:\\bbs\\node1\\", ReadDoorSys, "\xFE ERROR: C:\\BBS\\NODE1\\DOOR.SYS not found!"},
      {"/tmp/Enigma/node1\\", ReadDoorSys, "\xFE ERROR: /TMP/ENIGMA/NODE1\\DOOR.SYS not found!"},
  };
  for (const Case& c : cases) {
    DoorSession().DropPath = c.drop_path;
    EXPECT_EQ(FailureOf(c.reader), "\a\a" + std::string(c.message) + "\r\n") << c.drop_path;
  }
  // The reading failure of a file that is there, in a directory of mixed case.
  std::filesystem::create_directory(ScratchDir() + "/Node1");
  WriteScratchFile("Node1/DOOR.SYS", WithLine(Fixture("DOOR.SYS"), 19, "42,"));
  DoorSession().DropPath = ScratchDir() + "/Node1/";
  EXPECT_EQ(FailureOf(ReadDoorSys),
            "\a\a\xFE ERROR: Could not read from file: " + ScratchDir() + "/Node1/DOOR.SYS\r\n");
}

TEST_F(LineDropFileTest, DorinfoDef) {
  const std::string f = Fixture("DORINFO1.DEF");
  const DropFields fixture{"MARTA QUILL", "HARBOUR FALLS, ME", "", 110, 42, 2400, 1, true};
  // clang-format off
  ExpectEach("DORINFO1.DEF", ReadDorinfoDef, fixture, {
      {"the fixture", f, nullptr},
      {"LF line ends", WithoutCarriageReturns(f), nullptr},
      {"COM0 keeps the rate", WithLine(f, 4, "COM0"), [](DropFields& e) { e.ComPort = 0; }},
      {"rate alone", WithLine(f, 5, "19200"), [](DropFields& e) { e.BaudRate = 19200; }},
      {"graphics 0", WithLine(f, 10, "0"), [](DropFields& e) { e.AnsiEnabled = false; }},
      {"graphics 2", WithLine(f, 10, "2"), [](DropFields& e) { e.AnsiEnabled = false; }},
      {"empty last name keeps the blank", WithLine(f, 8, ""), [](DropFields& e) { e.UserName = "MARTA "; }},
      {"joined name cut at 255", WithLine(f, 7, std::string(255, 'F')),
       [](DropFields& e) { e.UserName = std::string(255, 'F'); }},
  });
  // clang-format on
  ExpectFailures("DORINFO1.DEF", ReadDorinfoDef, WithLine(f, 5, "2400,N,8,1"), "DORINFO1.DEF");
}

TEST_F(LineDropFileTest, CallinfoBbs) {
  const std::string f = Fixture("CALLINFO.BBS");
  const DropFields fixture{"MARTA QUILL", "HARBOUR FALLS, ME", "207 555-0143", 110, 42, 9600, 2, true};
  struct RateCase {
    const char* line;
    int32_t rate;
  } const rates[] = {{"0", 2400}, {"1", 300},   {"2", 1200},  {"4", 19200}, {"5", 0},  {"7", 0},
                     {"-1", 0},   {" 3", 9600}, {"3 ", 2400}, {"A", 2400},  {"", 2400}};
  std::vector<LineCase> cases = {
      {"the fixture", f, nullptr},
      {"LF line ends", WithoutCarriageReturns(f), nullptr},
      {"MONO", WithLine(f, 6, "MONO"), [](DropFields& e) { e.AnsiEnabled = false; }},
      {"color in lower case", WithLine(f, 6, "color"), [](DropFields& e) { e.AnsiEnabled = false; }},
  };
  for (const RateCase& r : rates) {
    cases.push_back({r.line, WithLine(f, 2, r.line), [rate = r.rate](DropFields& e) { e.BaudRate = rate; }});
  }
  ExpectEach("CALLINFO.BBS", ReadCallinfoBbs, fixture, cases);

  ExpectFailures("CALLINFO.BBS", ReadCallinfoBbs, WithLine(f, 4, "high"), "CALLINFO.BBS!");
}

TEST_F(LineDropFileTest, SfdoorsDat) {
  const std::string f = Fixture("SFDOORS.DAT");
  const DropFields fixture{"MARTA QUILL", "", "", 110, 42, 2400, 2, true};
  // clang-format off
  ExpectEach("SFDOORS.DAT", ReadSfdoorsDat, fixture, {
      {"the fixture", f, nullptr},
      {"LF line ends", WithoutCarriageReturns(f), nullptr},
      {"True in mixed case", WithLine(f, 10, "True"), [](DropFields& e) { e.AnsiEnabled = false; }},
      {"FALSE", WithLine(f, 10, "FALSE"), [](DropFields& e) { e.AnsiEnabled = false; }},
      {"port 0", WithLine(f, 6, "0"), [](DropFields& e) { e.ComPort = 0; }},
  });
  // clang-format on
  ExpectFailures("SFDOORS.DAT", ReadSfdoorsDat, WithLine(f, 5, "24OO"), "SFDOORS.DAT!");
}

TEST_F(LineDropFileTest, TritelSys) {
  const std::string f = Fixture("TRITEL.SYS");
  const DropFields fixture{"Marta Quill", "", "", 110, 42, 14400, 2, true};
  // clang-format off
  ExpectEach("TRITEL.SYS", ReadTritelSys, fixture, {
      {"the fixture", f, nullptr},
      {"LF line ends", WithoutCarriageReturns(f), nullptr},
      {"y in lower case", WithLine(f, 6, "y"), [](DropFields& e) { e.AnsiEnabled = false; }},
      {"YES", WithLine(f, 6, "YES"), [](DropFields& e) { e.AnsiEnabled = false; }},
      {"port and rate in that order", WithLine(WithLine(f, 12, "3"), 13, "2400"),
       [](DropFields& e) { e.ComPort = 3, e.BaudRate = 2400; }},
  });
  // clang-format on
  ExpectFailures("TRITEL.SYS", ReadTritelSys, WithLine(f, 7, "lots"), "TRITEL.SYS!");
}

// A failed read does not stop the walk: the fields after it are still
// assigned, empty or 0, and only then is the failure reported.
TEST_F(LineDropFileTest, FieldsAfterAFailedReadAreEmptied) {
  PutDropFile("DOOR.SYS", WithLine(Fixture("DOOR.SYS"), 15, "1x0"));
  FailureOf(ReadDoorSys);
  EXPECT_EQ(DoorSession().UserName, "Marta Quill");
  EXPECT_EQ(DoorSession().MinutesLeft, 0);
  EXPECT_FALSE(DoorSession().AnsiEnabled);
}

}  // namespace
