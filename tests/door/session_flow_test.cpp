#include "door/session_flow.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "door_test.h"
#include "farewell/farewell_art.h"
#include "support/doorlib/fresh_state.h"
#include "support/keyboard_script.h"
#include "support/machine_controls.h"

namespace {

class SessionFlowTest : public DoorAppTest {
 protected:
  void SetUp() override {
    DoorAppTest::SetUp();
    test_support::SetCommandLine({"vorthanex", "door.cfg"});
    WriteFile("door.cfg", "GAP\r\n\\\r\nThe Lantern Room BBS\r\n");
    WriteFile("view.lst", "Prairie,PRAIRIE,long.lst\r\nOwl,OWL,short.lst\r\n");
    std::string long_listing;
    for (int n = 1; n <= 40; ++n) long_listing += "LONG" + std::to_string(n) + ".ZIP\r\n";
    WriteFile("long.lst", long_listing);
    WriteFile("short.lst", "SHORT.ZIP\r\n");
  }
};

TEST_F(SessionFlowTest, StartUpWritesTheArtAndNamesTheDoorButNeedsAnExistingLog) {
  WriteFile("flagged.dat", "");
  test_support::ScriptKeys(" ");
  StartRequestSession();
  EXPECT_EQ(ReadFile(std::string(kFarewellArtName)), FarewellArtBytes());
  EXPECT_EQ(DoorSession().DoorName, "FILE ORDERING");

  test_support::RenewLibraryState<RequestSessionState>();
  std::filesystem::remove("flagged.dat");
  test_support::ScriptKeys(" ");
  EXPECT_EQ(ExitCodeOf([] { StartRequestSession(); }), 2);
  EXPECT_FALSE(Exists("flagged.dat")) << "the door never creates the log";
  EXPECT_EQ(test_support::ScriptedKeysLeft(), 1u) << "it ends before the title screen";
}

// Every end, not only Q at the menu, takes the art file away: E at the ANSI
// question, an I/O error, and (in the end-to-end tests) F9, a lost carrier, a signal.
TEST_F(SessionFlowTest, EveryEndRemovesTheArtFile) {
  WriteFile("flagged.dat", "old\r\n");
  DoorSession().AnsiEnabled = false;
  test_support::ScriptKeys("e");
  EXPECT_EQ(ExitCodeOf([] { StartRequestSession(); }), 0);
  EXPECT_EQ(ReadFile("flagged.dat"), "old\r\n");
  EXPECT_FALSE(Exists(std::string(kFarewellArtName)));

  std::filesystem::remove("flagged.dat");
  DoorSession().AnsiEnabled = true;
  EXPECT_EQ(ExitCodeOf([] { StartRequestSession(); }), 2);
  EXPECT_FALSE(Exists(std::string(kFarewellArtName)));
}

TEST_F(SessionFlowTest, XFromAMiddlePageAndCOnTheLastPageGoBackToTheMenu) {
  WriteFile("flagged.dat", "");
  test_support::ScriptKeys(" ");
  StartRequestSession();
  EXPECT_FALSE(RequestSession().HeaderWritten);

  test_support::ScriptKeys("1CX");  // page 1, page 2 of 3, exit
  BrowseOneArea();
  EXPECT_FALSE(RequestSession().ListingFile.IsOpen());
  EXPECT_EQ(test_support::ScriptedKeysLeft(), 0u);

  test_support::ScriptKeys("1CCC");  // all three pages: C on the last one returns
  BrowseOneArea();
  EXPECT_EQ(RowText(2), "LONG37.ZIP");
  EXPECT_EQ(test_support::ScriptedKeysLeft(), 0u);

  test_support::ScriptKeys("2c");
  BrowseOneArea();
  EXPECT_EQ(RowText(2), "SHORT.ZIP");
  EXPECT_EQ(ReadFile("flagged.dat"), "");
}

TEST_F(SessionFlowTest, EndSessionShowsTheFarewellAndDeletesTheArtByItsDosName) {
  WriteFarewellArt();
  DoorSession().DoorName = "FILE ORDERING";
  EXPECT_EQ(ExitCodeOf([] { EndSession(); }), 0);
  EXPECT_FALSE(Exists(std::string(kFarewellArtName)));
  EXPECT_EQ(RowText(4), "") << "the screen is cleared after the farewell";
}

// Two nodes share the door's directory: the first caller to leave deletes the
// shared art file, and the second must still get the farewell and exit 0.
TEST_F(SessionFlowTest, ArtFileDeletedByAnotherNodeIsWrittenAfreshAtTheEnd) {
  DoorSession().DoorName = "FILE ORDERING";
  ASSERT_FALSE(Exists(std::string(kFarewellArtName)));
  EXPECT_EQ(ExitCodeOf([] { EndSession(); }), 0);
  EXPECT_FALSE(Exists(std::string(kFarewellArtName)));
}

TEST_F(SessionFlowTest, ArtFileIsReplacedWholeWithNoScratchFileLeft) {
  WriteFarewellArt();
  WriteFarewellArt();
  EXPECT_EQ(ReadFile(std::string(kFarewellArtName)), FarewellArtBytes());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.starts_with("mybye"); }), 1);
}

}  // namespace
