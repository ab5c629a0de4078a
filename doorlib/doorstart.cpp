// DoorStart, the library's initialisation, and DoorExit, its exit handler.
#include <string_view>

#include "doorlib/output.h"
#include "doorlib/serial.h"
#include "doorlib/session.h"
#include "doorlib/statusline.h"
#include "platform/clock.h"
#include "platform/program.h"
#include "platform/video.h"

namespace {

constexpr uint8_t kMonochromeTextMode = 7;
constexpr int16_t kDataBits = 8;
constexpr int16_t kNoParity = 0;
constexpr int16_t kStopBits = 1;

constexpr std::string_view kSignOffLine = "Lumadex door library v1.0 - returning you to the BBS";

// The text before the first blank; all of it when it holds none.
std::string FirstWord(const std::string& name) { return name.substr(0, name.find(' ')); }

void SignOff() {
  DoorWriteLn();
  DoorSetColor(11, 0);  // light cyan
  DoorWriteLn(kSignOffLine);
  DoorWriteLn(" ");
}

}  // namespace

void DoorStart() {
  // First, so that a failure anywhere in start-up also runs DoorExit.
  platform::InstallExitHandler(DoorExit);
  if (platform::VideoMode() == kMonochromeTextMode) DoorSession.VideoSegment = platform::kMonoTextSegment;
  DoorReadConfig();
  DoorSession.FirstName = FirstWord(DoorSession.UserName);

  PortOpen(DoorSession.ComPort);
  const int32_t rate = DoorSession.LockedBaud != 0 ? DoorSession.LockedBaud : DoorSession.BaudRate;
  PortSetLine(rate, kDataBits, kNoParity, kStopBits);

  const platform::TimeOfDay now = platform::GetTime();
  DoorSession.StartHour = now.hour;
  DoorSession.StartMinute = now.minute;
  DoorSession.StartSecond = now.second;

  platform::SetSnowCheck(false);
  platform::SetTextAttr(kLightGreyOnBlack);
  platform::Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
  platform::ClrScr();
  platform::Window(1, 1, platform::kScreenColumns, kApplicationBottomRow);
  DoorStatusLine(true);
}

void DoorExit() {
  // Out of the chain first, so it runs once whatever ends the program.
  platform::RemoveExitHandler(DoorExit);
  // A caller who already hung up is not written to.
  if (DoorSession.BaudRate == 0 || CarrierPresent()) SignOff();
  DoorSetColor(7, 0);  // light grey on black
  PortClose();
  platform::SetTextAttr(kLightGreyOnBlack);
  platform::Window(1, kStatusTopRow, platform::kScreenColumns, platform::kScreenRows);
  platform::ClrScr();
}
