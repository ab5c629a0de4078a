// Hostile drop files: whatever bytes a drop file holds, every reader either
// fills the record with texts of at most 255 bytes or ends with a start-up
// failure (exit code 0); it never crashes or hangs.
#include <random>

#include "doorlib/dropfile_formats.h"
#include "dropfiles_fixture.h"

namespace {

class GarbageDropFileTest : public DropFileTest {};

// Mostly line ends, digits, blanks and letters, with any byte now and then.
std::string RandomDropFile(std::mt19937& random, std::size_t max_bytes) {
  static constexpr std::string_view kCommon = "\r\n\r\n  0123456789-+,COMGRYTRUE\x1A";
  std::string bytes(random() % (max_bytes + 1), '\0');
  for (char& byte : bytes) {
    byte = random() % 4 == 0 ? static_cast<char>(random() % 256) : kCommon[random() % kCommon.size()];
  }
  return bytes;
}

TEST_F(GarbageDropFileTest, EveryReaderSurvivesRandomFiles) {
  std::mt19937 random(20261222);
  for (const DropFileFormat& format : DropFileFormats()) {
    const std::string name(format.names.shown);
    for (int round = 0; round < 200; ++round) {
      // PCBOARD.SYS names its caller by a record of USERS: one lies beside every file.
      for (const std::string& file : {name, std::string("USERS")}) PutDropFile(file, RandomDropFile(random, 1500));
      FreshSessionKeepingDropPath();
      const int code = ExitCodeOf(format.read);
      ASSERT_TRUE(code == -1 || code == 0) << name << " round " << round;
      for (const std::string* text : {&DoorSession().UserName, &DoorSession().UserCity, &DoorSession().UserPhone}) {
        ASSERT_LE(text->size(), kMaxText);
      }
    }
  }
}

}  // namespace
