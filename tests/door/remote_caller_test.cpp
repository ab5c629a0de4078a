// The door with a caller on COM1 (an in-memory line): what the caller
// receives of the farewell, and what the caller's typed bytes become.
#include <filesystem>
#include <memory>

#include "door/listing_pager.h"
#include "door_test.h"
#include "doorlib/serial.h"
#include "farewell/farewell_art.h"
#include "farewell/farewell_screen.h"
#include "platform/pc/portio.h"
#include "support/caller_on_com1.h"
#include "support/com_ports.h"
#include "support/line_memory.h"

namespace {

class RemoteCallerTest : public DoorAppTest, public CallerOnCom1 {
 protected:
  void SetUp() override {
    DoorAppTest::SetUp();
    AttachCaller();
    DoorSession().BaudRate = 2400;
    DoorSession().ComPort = 1;
    PortOpen(1);
    PortSetLine(2400, 8, 0, 1);
    DoorSession().DoorName = "FILE ORDERING";
    DoorSession().BbsName = "The Lantern Room BBS";
  }
  void TearDown() override {
    DetachCaller();
    DoorAppTest::TearDown();
  }
};

TEST_F(RemoteCallerTest, WithoutAnsiTheCallerGetsTheArtFileUnchangedThenTheNames) {
  DoorSession().AnsiEnabled = false;
  WriteFarewellArt();
  Received();
  ShowFarewell();
  EXPECT_EQ(Received(), FarewellArtBytes() + "FILE ORDERING" + "The Lantern Room BBS");
}

TEST_F(RemoteCallerTest, WithAnsiTheOverlayIsPlacedAndColoured) {
  WriteFarewellArt();
  Received();
  ShowFarewell();
  EXPECT_EQ(Received(), FarewellArtBytes() + "\x1b[4;34H\x1b[0;1;32;40mFILE ORDERING" +
                            "\x1b[12;30H\x1b[0;1;33;40mThe Lantern Room BBS");
}

// Nodes of one board share the art's name. Whatever another node's session
// does there between this session's start and its farewell, this caller gets
// this session's art, and this session's end takes away nothing of the other's.
TEST_F(RemoteCallerTest, AnotherNodeAtTheArtsNameChangesNothingForThisCaller) {
  static const std::string kOtherArt = "another node's art";
  struct Case {
    const char* name;
    void (*other_node)();
    bool other_art_left;
  } const cases[] = {
      {"its caller left first and removed the art", [] { std::filesystem::remove("mybye.tmp"); }, false},
      {"it started later and put its art there",
       [] {
         WriteFile("mybye.tmp.other", kOtherArt);
         std::filesystem::rename("mybye.tmp.other", "mybye.tmp");
       },
       true},
      {"it started later, and its caller left first",
       [] {
         WriteFile("mybye.tmp.other", kOtherArt);
         std::filesystem::rename("mybye.tmp.other", "mybye.tmp");
         std::filesystem::remove("mybye.tmp");
       },
       false},
  };
  DoorSession().AnsiEnabled = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFarewellArt();
    c.other_node();
    Received();
    ShowFarewell();
    EXPECT_EQ(Received(), FarewellArtBytes() + "FILE ORDERING" + "The Lantern Room BBS");
    EXPECT_EQ(DeleteOwnFarewellArt("MYBYE.TMP"), 0);
    if (c.other_art_left) {
      EXPECT_EQ(ReadFile("mybye.tmp"), kOtherArt);
    } else {
      EXPECT_FALSE(Exists("mybye.tmp"));
    }
    std::filesystem::remove("mybye.tmp");
  }
}

// A link planted at the name after this session wrote its art is neither
// played nor removed, and what it points at is left as it was.
TEST_F(RemoteCallerTest, LinkPlantedAtTheArtsNameIsNeitherPlayedNorRemoved) {
  DoorSession().AnsiEnabled = false;
  WriteFile("secret.txt", "not for the caller");
  WriteFarewellArt();
  std::filesystem::remove("mybye.tmp");
  std::filesystem::create_symlink("secret.txt", "mybye.tmp");
  Received();
  ShowFarewell();
  EXPECT_EQ(Received(), FarewellArtBytes() + "FILE ORDERING" + "The Lantern Room BBS");
  EXPECT_EQ(DeleteOwnFarewellArt("MYBYE.TMP"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink("mybye.tmp"));
  EXPECT_EQ(ReadFile("secret.txt"), "not for the caller");
}

TEST_F(RemoteCallerTest, RegressionCallersControlBytesReachedTheLog) {
  WriteFile("flagged.dat", "");
  RequestSession().RequestLog.Open();
  RequestSession().AreaLabel = "PRAIRIE,";
  static const char kTyped[] =
      "F\x00\xFF\x1b]0;title\x07\x1b[2J\x07"
      "AB\x7f\rx";
  caller_->Type(std::string(kTyped, sizeof kTyped - 1));
  test_support::ServiceComPorts();
  Received();
  FlagPrompt();
  EXPECT_EQ(ReadFile("flagged.dat"),
            "\r\nAnn Smith  wants the following file from: PRAIRIE,:\r\n\r\n\xFF"
            "A\r");
  const std::string echoed = Received();
  EXPECT_NE(echoed.find("\xFF"
                        "AB\b \b\r"),
            std::string::npos);
  EXPECT_EQ(echoed.find("\x1b]"), std::string::npos);
}

}  // namespace
