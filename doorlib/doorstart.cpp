// DoorStart, the library's initialisation, and DoorExit, its exit handler.
#include "doorlib/doorstart.h"

#include <string_view>

#include "doorlib/doorconfig.h"
#include "doorlib/dropfiles.h"
#include "doorlib/input.h"
#include "doorlib/output.h"
#include "doorlib/serial.h"
#include "doorlib/session.h"
#include "doorlib/statusline.h"
#include "platform/dos/program.h"
#include "platform/host/console.h"
#include "platform/host/doorlog.h"
#include "platform/line/line_kinds.h"
#include "platform/line/line_open.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/text_attribute.h"
#include "platform/pc/video.h"

namespace {

constexpr uint8_t kMonochromeTextMode = 7;
constexpr int16_t kDataBits = 8;
constexpr int16_t kNoParity = 0;
constexpr int16_t kStopBits = 1;

constexpr std::string_view kSignOffLine = "Lumadex door library v1.0 - returning you to the BBS";

// The text before the first blank; all of it when it holds none.
std::string FirstWord(const std::string& name) { return name.substr(0, name.find(' ')); }

constexpr int16_t kFirstPort = 1;
constexpr int16_t kLastPort = 4;

bool PortWanted() { return DoorSession().ComPort >= kFirstPort && DoorSession().ComPort <= kLastPort; }

std::string PortName() { return "COM" + std::to_string(DoorSession().ComPort); }

// The line the serial driver will open: DOOR_COMn, or COM1's DOOR32.SYS handle.
std::string CallersLine() {
  if (!PortWanted()) return {};
  if (DoorSession().ComPort == kFirstPort && Door32HandleGiven()) {
    return "DOOR32.SYS handle " + std::to_string(DoorSession().Door32Handle);
  }
  return platform::ComLineSetting(DoorSession().ComPort);
}

// Behind a BBS the door's terminal is the caller's: with no line named for
// a remote caller no device is guessed (the caller would get the sysop's
// screen, keys and shell). The console lets go of that terminal first, so
// the message goes to standard error and nothing is drawn at the caller.
void RequireCallersLine() {
  if (!Remote() || !PortWanted() || !CallersLine().empty()) return;
  platform::ConsoleLeaveCallersLine();
  const std::string com = PortName();
  DoorStartupFailure("\xFE ERROR: No line named for the caller on " + com + ": set DOOR_" + com + " (" +
                     std::string(platform::kLineKindsList) + ")!");
}

// A local session's only user is at the local console: with no terminal
// there (a host that ran the door on its caller's socket with a drop file
// that says local) nobody could use it, and the node would be held until
// the inactivity limit.
void RequireLocalConsole() {
  if (Remote() || platform::LocalKeyboardPresent()) return;
  DoorStartupFailure("\xFE ERROR: The drop file gives a local session, which needs a terminal at the local console!");
}

// A line named but not opened (a misspelt kind, a port in use, a handle
// already closed) ends the start before the title: the door would
// otherwise run on for no caller. The message names the setting to fix.
void RequireCallersLineOpened() {
  if (!PortWanted()) return;
  const std::string why = platform::ComLineOpenError(DoorSession().ComPort);
  if (why.empty()) return;
  const std::string com = PortName();
  const std::string setting = DoorSession().ComPort == kFirstPort && Door32HandleGiven()
                                  ? CallersLine()
                                  : "DOOR_" + com + "=" + platform::ComLineSetting(DoorSession().ComPort);
  DoorStartupFailure("\xFE ERROR: Cannot open the caller's line on " + com + " (" + setting + "): " + why + "!");
}

void LogStart() {
  std::string line = "start: node " + (DoorSession().NodeNumber.empty() ? std::string("?") : DoorSession().NodeNumber);
  if (platform::ParamCount() >= 2 && UpperStr(platform::ParamStr(2)) == "LOCAL") {
    line += ", local logon";
  } else {
    line += ", BBS type " + DoorSession().BbsType + ", drop files in " + DoorSession().DropPath;
  }
  if (Remote() && PortWanted()) {
    const std::string named = CallersLine();
    line += ", line " + PortName() + " " + (named.empty() ? std::string("(none named)") : named);
    line += " at " + std::to_string(DoorSession().BaudRate) + " bps";
  } else if (Remote()) {
    line += ", remote at " + std::to_string(DoorSession().BaudRate) + " bps with no port (COM0)";
  } else {
    line += ", local session";
  }
  line += ", caller " + DoorSession().UserName;
  platform::DoorLogLine(line);
}

void SignOff() {
  DoorWriteLn();
  DoorSetColor(platform::PcColour::kLightCyan, platform::PcColour::kBlack);
  DoorWriteLn(kSignOffLine);
  DoorWriteLn(" ");
}

}  // namespace

void DoorStart(void (*application_checks)()) {
  // First, so that a failure anywhere in start-up also runs DoorExit.
  platform::InstallExitHandler(DoorExit);
  platform::DoorLogSessionStarted();
  if (platform::VideoMode() == kMonochromeTextMode) DoorSession().VideoSegment = platform::kMonoTextSegment;
  DoorReadConfig();
  DoorSession().FirstName = FirstWord(DoorSession().UserName);

  LogStart();
  RequireCallersLine();
  RequireLocalConsole();
  if (application_checks != nullptr) application_checks();
  // A local session opens a port only when its line is named: there is no
  // device to fall back on.
  if (Remote() || !CallersLine().empty()) PortOpen(DoorSession().ComPort);
  RequireCallersLineOpened();
  const int32_t rate = DoorSession().LockedBaud != 0 ? DoorSession().LockedBaud : DoorSession().BaudRate;
  PortSetLine(rate, kDataBits, kNoParity, kStopBits);
  SetSendWaitWatch(DoorWatchTimeWhileSending);

  const platform::TimeOfDay now = platform::GetTime();
  DoorSession().StartHour = now.hour;
  DoorSession().StartMinute = now.minute;
  DoorSession().StartSecond = now.second;

  platform::SetSnowCheck(false);
  platform::SetTextAttr(platform::kLightGreyOnBlack);
  platform::Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
  platform::ClrScr();
  platform::Window(1, 1, platform::kScreenColumns, kApplicationBottomRow);
  DoorStatusLine(true);
}

void DoorExit() {
  // Out of the chain first, so it runs once whatever ends the program.
  platform::RemoveExitHandler(DoorExit);
  PortFinalOutput();  // a caller who stopped reading cannot hold the end
  if (Remote() && !CarrierPresent()) platform::NoteEndReason("carrier lost");
  // A caller who already hung up is not written to.
  if (!Remote() || CarrierPresent()) SignOff();
  DoorSetAttribute(platform::kLightGreyOnBlack);
  PortClose();
  platform::SetTextAttr(platform::kLightGreyOnBlack);
  platform::Window(1, kStatusTopRow, platform::kScreenColumns, platform::kScreenRows);
  platform::ClrScr();
}
