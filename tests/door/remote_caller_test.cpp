// The door with a caller on COM1 (an in-memory line): what the caller
// receives of the farewell, and what the caller's typed bytes become.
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

TEST_F(RemoteCallerTest, RegressionCallersControlBytesReachedTheLog) {
  WriteFile("flagged.dat", "");
  RequestSession().RequestLog.Open();
  RequestSession().AreaLabel = "PRAIRIE,";
  static const char kTyped[] =
      "F\x00\xFF\x1b]0;title\x07\x1b[2J\x07"
      "AB\x7f\rx";
  caller_->Type(std::string(kTyped, sizeof kTyped - 1));
  EXPECT_TRUE(test_support::SettleComPorts());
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
