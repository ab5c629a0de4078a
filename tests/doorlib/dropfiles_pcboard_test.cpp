// PCBOARD.SYS with USERS: fixed-width fields of two record files.
#include <sys/stat.h>

#include "dropfiles_fixture.h"

namespace {

class PcboardTest : public DropFileTest {
 protected:
  // PCBOARD.SYS with bytes replaced from an offset on.
  static std::string Pcboard(std::size_t offset = 0, const std::string& bytes = "") {
    return Fixture("PCBOARD.SYS").replace(offset, bytes.size(), bytes);
  }
  static std::string RecordNumber(int16_t number) {
    return std::string{static_cast<char>(number & 0xFF), static_cast<char>((number >> 8) & 0xFF)};
  }
  void PutBoth(const std::string& pcboard, const std::string& users = Fixture("USERS")) {
    PutDropFile("PCBOARD.SYS", pcboard);
    PutDropFile("USERS", users);
  }
};

const DropFields kMarta{"MARTA QUILL", "HARBOUR FALLS, ME", "207 555-0143", 110, 42, 14400, 2, true};

TEST_F(PcboardTest, Fields) {
  struct Case {
    const char* name;
    std::string pcboard;
    std::function<void(DropFields&)> change;
  } const cases[] = {
      {"the fixture", Pcboard(), nullptr},
      {"rate of letters is local", Pcboard(18, "FAST "), [](DropFields& e) { e.BaudRate = 0; }},
      {"rate with a trailing blank", Pcboard(18, "2400 "), [](DropFields& e) { e.BaudRate = 2400; }},
      {"rate with a leading blank", Pcboard(18, " 9600"), [](DropFields& e) { e.BaudRate = 9600; }},
      {"rate with a NUL", Pcboard(18, std::string("2400\0", 5)), [](DropFields& e) { e.BaudRate = 0; }},
      {"rate of blanks", Pcboard(18, "     "), [](DropFields& e) { e.BaudRate = 0; }},
      {"port digit 1", Pcboard(125, "1"), [](DropFields& e) { e.ComPort = 1; }},
      {"port a blank is no port", Pcboard(125, " "), [](DropFields& e) { e.ComPort = ' ' - '0'; }},
      {"graphics N", Pcboard(11, "N"), [](DropFields& e) { e.AnsiEnabled = false; }},
      {"graphics y", Pcboard(11, "y"), [](DropFields& e) { e.AnsiEnabled = false; }},
      {"name with leading blanks", Pcboard(84, "   MARTA QUILL           "), nullptr},
      {"name of 25 characters", Pcboard(84, "MARGARETHA ELISABETH QUIL"),
       [](DropFields& e) { e.UserName = "MARGARETHA ELISABETH QUIL"; }},
      {"NUL bytes in the name are no padding", Pcboard(84, std::string("MARTA\0QUILL\0", 12)),
       [](DropFields& e) { e.UserName = "MARTA?QUILL?"; }},
      {"minutes are signed", Pcboard(109, "\xFF\xFF"), [](DropFields& e) { e.MinutesLeft = -1; }},
      {"record 1 is the first 400 bytes", Pcboard(23, RecordNumber(1)),
       [](DropFields& e) { e.UserPhone = "207 555-0100", e.SecurityLevel = 255; }},
      {"record 3 is the last", Pcboard(23, RecordNumber(3)),
       [](DropFields& e) { e.UserCity = "PORTLAND, ME", e.UserPhone = "207 555-0177", e.SecurityLevel = 20; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutBoth(c.pcboard);
    DropFields expected = kMarta;
    if (c.change) c.change(expected);
    EXPECT_EQ(ReadWith(ReadPcboardSys), expected);
  }
}

TEST_F(PcboardTest, SecurityLevelIsAnUnsignedByte) {
  std::string users = Fixture("USERS");
  users[400 + 107] = static_cast<char>(200);
  PutBoth(Pcboard(), users);
  EXPECT_EQ(ReadWith(ReadPcboardSys).SecurityLevel, 200);
}

TEST_F(PcboardTest, ReadOnlyFilesAreRead) {
  PutBoth(Pcboard());
  chmod((ScratchDir() + "/PCBOARD.SYS").c_str(), 0444);
  chmod((ScratchDir() + "/USERS").c_str(), 0444);
  EXPECT_EQ(ReadWith(ReadPcboardSys), kMarta);
}

TEST_F(PcboardTest, Failures) {
  const std::string first = "\xFE ERROR reading from file: ";
  struct Case {
    const char* name;
    std::string pcboard, users;  // a file is left out when its text is "-"
    std::string message_first, message_last;
  } const cases[] = {
      {"record 0", Pcboard(23, RecordNumber(0)), Fixture("USERS"), first, "USERS!"},
      {"record past the end", Pcboard(23, RecordNumber(4)), Fixture("USERS"), first, "USERS!"},
      {"negative record", Pcboard(23, RecordNumber(-2)), Fixture("USERS"), first, "USERS!"},
      {"USERS shorter than the record", Pcboard(23, RecordNumber(3)), Fixture("USERS").substr(0, 1000), first,
       "USERS!"},
      {"PCBOARD.SYS shorter than 128 bytes", Pcboard().substr(0, 100), Fixture("USERS"), first, "PCBOARD.SYS!"},
      {"PCBOARD.SYS empty", "", Fixture("USERS"), first, "PCBOARD.SYS!"},
      {"USERS missing", Pcboard(), "-", "\xFE ERROR: ", "USERS not found!"},
      {"PCBOARD.SYS missing", "-", Fixture("USERS"), "\xFE ERROR: ", "PCBOARD.SYS not found!"},
      {"both missing", "-", "-", "\xFE ERROR: ", "PCBOARD.SYS not found!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(ScratchDir() + "/PCBOARD.SYS");
    std::filesystem::remove(ScratchDir() + "/USERS");
    UseEmptyDropDirectory();
    if (c.pcboard != "-") PutDropFile("PCBOARD.SYS", c.pcboard);
    if (c.users != "-") PutDropFile("USERS", c.users);
    EXPECT_EQ(FailureOf(ReadPcboardSys), FailureText(c.message_first, c.message_last));
    // Nothing of PCBOARD.SYS is taken before both files were read.
    EXPECT_EQ(DropFields::FromSession(), DropFields{});
  }
}

}  // namespace
