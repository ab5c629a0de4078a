#include "doorlib/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "doorlib/doorconfig.h"
#include "doorlib/doorstart.h"
#include "doorlib/output.h"
#include "doorlib_test.h"
#include "platform/host/doorlog.h"
#include "platform/pc/keyboard.h"
#include "support/doorlib/fresh_state.h"
#include "support/keyboard_script.h"
#include "support/machine_controls.h"

namespace {

const char kMark = '\xFE';

// Runs each test in a scratch directory of its own, the door's current directory.
class SessionTest : public DoorlibTest {
 protected:
  void SetUp() override {
    DoorlibTest::SetUp();
    EnterScratchDirectory();
  }

  void WriteConfig(const std::string& lines) { WriteScratchFile("door.cfg", lines); }

  static void SetArguments(const std::vector<std::string>& a) {
    switch (a.size()) {
      case 0: test_support::SetCommandLine({"vorthanex"}); break;
      case 1: test_support::SetCommandLine({"vorthanex", a[0]}); break;
      case 2: test_support::SetCommandLine({"vorthanex", a[0], a[1]}); break;
      default: test_support::SetCommandLine({"vorthanex", a[0], a[1], a[2]}); break;
    }
  }
  // DoorReadConfig with these arguments; the exit code, or -1 when it returned.
  static int ReadConfigWith(const std::vector<std::string>& arguments) {
    SetArguments(arguments);
    return ExitCodeOf([] { DoorReadConfig(); });
  }
  static bool ScreenShows(const std::string& line) {
    for (int row = 1; row <= 25; ++row) {
      if (RowText(row) == line) return true;
    }
    return false;
  }
};

TEST_F(SessionTest, ConfigurationFailuresShowTheirMessageAndEndWithCodeZero) {
  const std::string types =
      "! Line 1 of door.cfg must be one of GAP (DOOR.SYS), PCB (PCBOARD.SYS), SF (SFDOORS.DAT), RBBS (DORINFO1.DEF), "
      "WC (CALLINFO.BBS), TRITEL (TRITEL.SYS), DOOR32 (DOOR32.SYS), WWIV (CHAIN.TXT).";
  struct Case {
    const char* name;
    std::string config;  // no file when empty
    std::vector<std::string> arguments;
    std::string message;
  } const cases[] = {
      {"no argument", "", {}, " ERROR: Config file name not specified on command line!"},
      {"missing file named as typed",
       "",
       {"No\\Such.CFG"},
       " ERROR: Unable to open file 'No\\Such.CFG'! (path not found)"},
      {"line 5 a word",
       "GAP\r\nC:\\BBS\r\nBoard\r\nx\r\nfast\r\n",
       {"door.cfg"},
       " Error in configuration file 'door.cfg'!"},
      {"line 5 a word even when local",
       "GAP\r\n\r\n\r\n\r\n  abc 9\r\n",
       {"door.cfg", "local"},
       " Error in configuration file 'door.cfg'!"},
      {"line 5 a lone sign", "GAP\r\n\r\n\r\n\r\n-\r\n", {"door.cfg"}, " Error in configuration file 'door.cfg'!"},
      {"line 5 past 32 bits",
       "GAP\r\n\r\n\r\n\r\n99999999999\r\n",
       {"door.cfg"},
       " Error in configuration file 'door.cfg'!"},
      {"unknown type upper-cased",
       "nosuchbbs\r\n",
       {"door.cfg"},
       " Error in configuration--invalid BBS type 'NOSUCHBBS'" + types},
      {"blank before keyword", " pcb\r\n", {"door.cfg"}, " Error in configuration--invalid BBS type ' PCB'" + types},
      {"empty type", "\r\nC:\\BBS\r\n", {"door.cfg"}, " Error in configuration--invalid BBS type ''" + types},
      {"second argument not LOCAL",
       "xx\r\n",
       {"door.cfg", "LOCALE"},
       " Error in configuration--invalid BBS type 'XX'" + types},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::SetVideoMode(3);
    test_support::RenewLibraryState<DoorSessionRecord>();
    unlink("door.cfg");
    if (!c.config.empty()) WriteConfig(c.config);
    const uint32_t bells_before = platform::BellsRung();
    EXPECT_EQ(ReadConfigWith(c.arguments), 0);
    // A long message runs on over the next rows.
    std::string shown;
    for (int row = 1; row <= 4; ++row) shown += ScreenText(1, row, platform::kScreenColumns);
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, kMark + c.message);
    EXPECT_EQ(platform::BellsRung() - bells_before, 2u);
  }
}

TEST_F(SessionTest, LockedRateLineTable) {
  struct Case {
    const char* line5;
    int32_t locked;
  } const cases[] = {
      {"38400", 38400}, {"  38400 baud", 38400}, {"\t-5x", -5}, {"+7", 7}, {"0", 0}, {"", 0}, {"   ", 0},
  };
  for (const Case& c : cases) {
    test_support::RenewLibraryState<DoorSessionRecord>();
    WriteConfig(std::string("GAP\r\nC:\\BBS\r\nBoard\r\nLine four\r\n") + c.line5 + "\r\nline 6\r\n");
    test_support::ScriptKeys("Ann\r");
    EXPECT_EQ(ReadConfigWith({"door.cfg", "LOCAL"}), -1) << c.line5;
    EXPECT_EQ(DoorSession().LockedBaud, c.locked) << c.line5;
  }
}

TEST_F(SessionTest, ShortFileGivesEmptyTextsAndNoLock) {
  WriteConfig("nonsense\r\nC:\\BBS");
  test_support::ScriptKeys("Ann\r");
  EXPECT_EQ(ReadConfigWith({"door.cfg", "local"}), -1);
  EXPECT_EQ(DoorSession().DropPath, "C:\\BBS") << "kept as read in local mode";
  EXPECT_EQ(DoorSession().BbsName, "");
  EXPECT_EQ(DoorSession().ConfigLine4, "");
  EXPECT_EQ(DoorSession().LockedBaud, 0);
}

// The farewell screen shows the BBS name to the caller and the sysop: its
// control bytes must not act there.
TEST_F(SessionTest, BbsNameKeepsOnlyPrintableBytes) {
  WriteConfig("GAP\r\n.\r\nThe \x1B[2JLantern\x07 Room\x7F \xFE\r\nfour\x1B\r\n0\r\n");
  test_support::ScriptKeys("Ann\r");
  EXPECT_EQ(ReadConfigWith({"door.cfg", "LOCAL"}), -1);
  EXPECT_EQ(DoorSession().BbsName, "The ?[2JLantern? Room? \xFE");
  EXPECT_EQ(DoorSession().ConfigLine4, "four\x1B") << "stored as read, shown nowhere";
}

TEST_F(SessionTest, LocalInAnyCaseAsksForANameUntilOneIsTyped) {
  for (const char* word : {"LOCAL", "local", "LoCaL"}) {
    test_support::RenewLibraryState<DoorSessionRecord>();
    test_support::SetVideoMode(3);
    WriteConfig("no such bbs\r\n\r\nThe Board\r\nfour\r\n0\r\n");
    test_support::ScriptKeys("\r\r  Ann Lee\r");
    EXPECT_EQ(ReadConfigWith({"door.cfg", word}), -1) << word;
    EXPECT_EQ(DoorSession().UserName, "  Ann Lee") << "stored as typed";
    EXPECT_EQ(DoorSession().BaudRate, 0);
    EXPECT_EQ(DoorSession().BbsName, "The Board");
    EXPECT_EQ(DoorSession().ConfigLine4, "four");
    EXPECT_EQ(RowText(1), kMark + std::string(" Local Logon"));
    EXPECT_EQ(ScreenText(1, 2, 26), kMark + std::string(" Please enter your name: "));
    EXPECT_EQ(ScreenText(1, 4, 26), kMark + std::string(" Please enter your name: ")) << "asked three times";
  }
}

TEST_F(SessionTest, NameLongerThan255IsCut) {
  WriteConfig("x\r\n");
  test_support::ScriptKeys(std::string(300, 'n') + "\r");
  EXPECT_EQ(ReadConfigWith({"door.cfg", "LOCAL"}), -1);
  EXPECT_EQ(DoorSession().UserName, std::string(255, 'n'));
}

// A DOS path gets a backslash, a Linux path a slash, each only once.
TEST_F(SessionTest, DropPathEndsInOneSeparatorBeforeTheDispatch) {
  struct Case {
    const char* line2;
    const char* drop_path;
  } const cases[] = {
      {"C:\\BBS", "C:\\BBS\\"},
      {"C:\\BBS\\", "C:\\BBS\\"},
      {"", "\\"},
      {"NODE1", "NODE1\\"},
      {"C:/BBS", "C:/BBS\\"},
      {"/srv/bbs\\node1", "/srv/bbs\\node1\\"},
      {"node1/", "node1/"},
      {"drop/Node1", "drop/Node1/"},
      {"/srv/Enigma/drop/node1", "/srv/Enigma/drop/node1/"},
      {"/", "/"},
  };
  for (const Case& c : cases) {
    test_support::RenewLibraryState<DoorSessionRecord>();
    WriteConfig(std::string("unknown\r\n") + c.line2 + "\r\n");
    EXPECT_EQ(ReadConfigWith({"door.cfg"}), 0);
    EXPECT_EQ(DoorSession().DropPath, c.drop_path);
  }
}

TEST_F(SessionTest, KeywordInLowerCaseSelectsItsReader) {
  // No drop file in the scratch directory: the failure of the reader the
  // keyword names, not a bad type.
  struct Case {
    const char* type;
    const char* drop_file;
  } const cases[] = {{"pcb", "PCBOARD.SYS"},   {"Gap", "DOOR.SYS"},    {"sf", "SFDOORS.DAT"},
                     {"rbbs", "DORINFO1.DEF"}, {"wc", "CALLINFO.BBS"}, {"tritel", "TRITEL.SYS"},
                     {"door32", "DOOR32.SYS"}, {"wwiv", "CHAIN.TXT"}};
  for (const Case& c : cases) {
    test_support::SetVideoMode(3);
    test_support::RenewLibraryState<DoorSessionRecord>();
    WriteConfig(std::string(c.type) + "\r\n.\r\n");
    EXPECT_EQ(ReadConfigWith({"door.cfg"}), 0) << c.type;
    EXPECT_EQ(RowText(1).find("invalid BBS type"), std::string::npos) << c.type << ": " << RowText(1);
    EXPECT_NE(RowText(1).find(c.drop_file), std::string::npos) << c.type << ": " << RowText(1);
  }
}

// Line 1's drop file is missing and another type's is there: the message
// names the file that is there and the line to change. Where the reader
// takes another name of its own (node 2's DORINFO2.DEF) nothing is missing.
TEST_F(SessionTest, AnotherTypesDropFileIsNamedWithTheLineToChange) {
  struct Case {
    const char* type;
    std::vector<const char*> files;
    std::string message;  // empty: the reader ran on its own file
  } const cases[] = {
      {"GAP", {"door32.sys"}, "DOOR.SYS not found! ./ holds DOOR32.SYS: set line 1 of door.cfg to DOOR32."},
      {"DOOR32", {"DOOR.SYS"}, "DOOR32.SYS not found! ./ holds DOOR.SYS: set line 1 of door.cfg to GAP."},
      {"WC", {}, "CALLINFO.BBS not found!"},
      {"RBBS", {"DORINFO2.DEF", "DOOR.SYS"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    test_support::SetVideoMode(3);
    test_support::RenewLibraryState<DoorSessionRecord>();
    for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove(entry.path());
    WriteConfig(std::string(c.type) + "\r\n./\r\n");
    for (const char* file : c.files) WriteScratchFile(file, std::string(30, '\n'));
    const int code = ReadConfigWith({"door.cfg"});
    std::string shown;
    for (int row = 1; row <= 2; ++row) shown += ScreenText(1, row, platform::kScreenColumns);
    shown.erase(shown.find_last_not_of(' ') + 1);
    if (c.message.empty()) {
      EXPECT_EQ(code, -1) << shown;
    } else {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(shown, "\xFE ERROR: ./" + c.message);
    }
  }
}

TEST_F(SessionTest, LocalStartFillsTheSessionAndDrawsTheStatusLine) {
  WriteConfig("GAP\r\nC:\\BBS\r\nBoard\r\n\r\n0\r\n");
  test_support::ScriptKeys("Ann Mary Lee\r");
  test_support::SetCommandLine({"vorthanex", "door.cfg", "local"});
  DoorStart();
  EXPECT_EQ(DoorSession().FirstName, "Ann");
  EXPECT_EQ(DoorSession().StartHour, 12);
  EXPECT_EQ(DoorSession().VideoSegment, platform::kColourTextSegment);
  EXPECT_FALSE(platform::SnowCheck());
  EXPECT_EQ(RowText(1), "") << "start-up text cleared";
  EXPECT_EQ(ScreenText(52, 25, 7), "(LOCAL)");
  EXPECT_EQ(ScreenText(2, 24, 13), "Ann Mary Lee ");
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 1);
  EXPECT_EQ(platform::TextAttr(), 7);
  platform::GotoXY(1, 24);
  EXPECT_EQ(platform::WhereY(), 1) << "the window is rows 1-23";
}

TEST_F(SessionTest, FirstNameIsTheTextBeforeTheFirstBlank) {
  struct Case {
    const char* typed;
    const char* first;
  } const cases[] = {{"Ann Mary Lee", "Ann"}, {"Prince", "Prince"}, {" Lee", ""}};
  for (const Case& c : cases) {
    test_support::RenewLibraryState<DoorSessionRecord>();
    RestartPc();
    WriteConfig("x\r\n");
    test_support::ScriptKeys(std::string(c.typed) + "\r");
    test_support::SetCommandLine({"vorthanex", "door.cfg", "LOCAL"});
    DoorStart();
    EXPECT_EQ(DoorSession().FirstName, c.first) << c.typed;
  }
}

TEST_F(SessionTest, MonochromeScreenUsesSegmentB000) {
  test_support::SetVideoMode(7);
  WriteConfig("x\r\n");
  test_support::ScriptKeys("Ann\r");
  test_support::SetCommandLine({"vorthanex", "door.cfg", "LOCAL"});
  DoorStart();
  EXPECT_EQ(DoorSession().VideoSegment, platform::kMonoTextSegment);
}

TEST_F(SessionTest, EndAfterStartSignsOffAndClearsTheStatusRows) {
  WriteConfig("x\r\n");
  test_support::ScriptKeys("Ann\r");
  test_support::SetCommandLine({"vorthanex", "door.cfg", "LOCAL"});
  DoorStart();
  DoorSetColor(14, 1);
  EXPECT_EQ(ExitCodeOf([] { platform::ProgramExit(0); }), 0);
  EXPECT_NE(RowText(2).find("Lumadex door library v1.0"), std::string::npos) << RowText(2);
  EXPECT_EQ(RowText(24), "");
  EXPECT_EQ(RowText(25), "");
  EXPECT_EQ(AttributeAt(1, 24), 0x07);
  EXPECT_EQ(platform::TextAttr(), 0x07);
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 1) << "row 24, the first of the cleared window";
}

TEST_F(SessionTest, FailureBeforeAnyDropFileStillRunsTheExitHandlerOnce) {
  test_support::SetCommandLine({"vorthanex"});
  EXPECT_EQ(ExitCodeOf([] { DoorStart(); }), 0);
  EXPECT_EQ(RowText(1), kMark + std::string(" ERROR: Config file name not specified on command line!"));
  int sign_offs = 0;
  for (int row = 1; row <= 23; ++row) sign_offs += RowText(row).find("Lumadex") != std::string::npos;
  EXPECT_EQ(sign_offs, 1);
}

TEST(UpperStrTest, OnlyLettersAToZChange) {
  EXPECT_EQ(UpperStr("abc xyz-AZ09{}`@"), "ABC XYZ-AZ09{}`@");
  EXPECT_EQ(UpperStr("\x82\xA4\xE1z"), "\x82\xA4\xE1Z") << "bytes above 127 stay";
  const std::string original = "local";
  EXPECT_EQ(UpperStr(original), "LOCAL");
  EXPECT_EQ(original, "local");
}

TEST_F(SessionTest, FileExistsOnlyForReadableFiles) {
  WriteScratchFile("there.txt", "x");
  WriteScratchFile("empty.txt", "");
  ASSERT_EQ(mkdir("adir", 0755), 0);
  EXPECT_TRUE(FileExists("there.txt"));
  EXPECT_TRUE(FileExists("THERE.TXT")) << "DOS names match in any case";
  EXPECT_TRUE(FileExists("empty.txt"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists("missing.txt"));
  EXPECT_FALSE(FileExists("nodir\\there.txt"));
  EXPECT_FALSE(FileExists("adir")) << "a directory is no file";
}

}  // namespace
