// vorthanex --check's pieces that read outside input: which DOOR_COMn
// settings could never name a line, and which text files are UTF-8 rather
// than CP437 (box drawing in CP437 must never pass for UTF-8).
#include "doorlib/setup_check.h"

#include <optional>
#include <string>

#include "doorlib_test.h"
#include "platform/line/line_check.h"

namespace {

class SetupCheckTest : public DoorlibTest {};

TEST_F(SetupCheckTest, ComLineSettingsThatCouldNeverNameALine) {
  struct Case {
    const char* setting;
    bool door32_possible;
    const char* problem;  // how the problem starts; "" for none
  } const cases[] = {
      {"stdio", false, ""},
      {"telnet:utf8:stdio", false, ""},
      {"fd:3", false, ""},
      {"fd:3,4", false, ""},
      {"fd:x", false, "fd: takes a descriptor number"},
      {"fd:3,", false, "fd: takes a descriptor number"},
      {"tcp:127.0.0.1:2323", false, ""},
      {"listen:[::1]:telnet", false, ""},
      {"listen:127.0.0.1:65536", false, "port 65536 out of range"},
      {"tcp:2323", false, "expected HOST:PORT"},
      {"tcp:", false, "expected HOST:PORT"},
      {"unix:/run/no/such.sock", false, ""},  // the host makes it for each call
      {"unix:", false, "unix: takes the path"},
      {"door32", true, ""},
      {"telnet:door32", false, "door32 takes the handle of a DOOR32.SYS"},
      {"telent:tcp:h:1", false, "no such kind of line or device (stdio,"},
      {"utf8:", false, "no line after the prefixes"},
      {"/dev/null", false, ""},
      {"/dev/no-such-tty", false, "/dev/no-such-tty: No such file or directory"},
      {"/etc/hostname", false, "/etc/hostname is not a device, socket or FIFO"},
  };
  for (const Case& c : cases) {
    const std::string problem = platform::ComLineSettingProblem(c.setting, c.door32_possible);
    EXPECT_TRUE(problem.starts_with(c.problem) && problem.empty() == (*c.problem == '\0'))
        << c.setting << ": " << problem;
  }
}

TEST_F(SetupCheckTest, Utf8TextIsFoundAndCp437IsNot) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<int> first_line;
  } const cases[] = {
      {"plain ASCII", "FILE.ZIP 100\r\nMORE.ZIP\r\n", std::nullopt},
      {"CP437 box drawing", "\xC9\xCD\xCD\xBB\r\n\xC8\xCD\xBC\r\n", std::nullopt},
      {"CP437 accents", "S\x84o Paulo, Caf\x82\r\n", std::nullopt},
      {"UTF-8 on line 2", "FILE.ZIP\r\nS\xC3\xA3o Paulo \xE2\x96\xA0\r\n", 2},
      {"UTF-8, then a CP437 byte", "S\xC3\xA3o\r\nCaf\x82\r\n", std::nullopt},
      {"a sequence cut short", "S\xE2\x96\r\n", std::nullopt},
      {"four bytes", "\xF0\x9F\x98\x80\r\n", 1},
  };
  for (const Case& c : cases) {
    WriteScratchFile("text.txt", c.bytes);
    EXPECT_EQ(FirstUtf8Line(ScratchDir() + "/text.txt"), c.first_line) << c.what;
  }
  EXPECT_EQ(FirstUtf8Line(ScratchDir() + "/none.txt"), std::nullopt);
}

TEST_F(SetupCheckTest, FindingLinesNameFileLineKindAndFix) {
  SetupFindings findings;
  findings.Add(FindingKind::kProblem, "door.cfg", 1, "the BBS type 'X' is not one the door reads", "set line 1");
  findings.Add(FindingKind::kNote, "door.cfg", 2, "no DOOR.SYS now");
  findings.Add(FindingKind::kWarning, "view.lst", 0, "is it another BBS's drop file?", "look!");
  EXPECT_EQ(findings.Counted(), 2) << "notes do not count";
  EXPECT_EQ(FindingLine(findings.All()[0]),
            "door.cfg:1: problem: the BBS type 'X' is not one the door reads. Fix: set line 1.");
  EXPECT_EQ(FindingLine(findings.All()[1]), "door.cfg:2: note: no DOOR.SYS now.");
  EXPECT_EQ(FindingLine(findings.All()[2]), "view.lst: warning: is it another BBS's drop file? Fix: look!");
}

}  // namespace
