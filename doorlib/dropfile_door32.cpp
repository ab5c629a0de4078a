// DOOR32.SYS, the drop file of the 32-bit BBS packages: the connection comes
// as a comm type and an already open handle instead of a port and a rate.
#include "doorlib/dropfile_names.h"
#include "doorlib/dropfile_walker.h"
#include "doorlib/dropfiles.h"
#include "doorlib/session.h"
#include "platform/line/line_open.h"

namespace {

using S = DoorSessionRecord;

enum Door32CommType : int16_t { kLocal = 0, kSerial = 1, kTelnet = 2 };
constexpr int32_t kRateWhenNoneGiven = 115200;
constexpr int16_t kHandlePort = 1;  // the serial driver makes COM1 the handle

constexpr int16_t kLastPort = 4;

// A host that runs its doors on standard input/output writes comm type 0
// (local) with handle 0; a line the sysop names there says where the caller
// really is.
int16_t FirstNamedPort() {
  for (int16_t port = 1; port <= kLastPort; ++port) {
    if (!platform::ComLineSetting(port).empty()) return port;
  }
  return 0;
}

void RemoteOn(int16_t port) {
  DoorSession().ComPort = port;
  if (DoorSession().BaudRate == 0) DoorSession().BaudRate = kRateWhenNoneGiven;
}

// Local: no port, rate 0, unless DOOR_COMn names a line: remote on the first
// such port. Serial or telnet: COM1 at the rate of line 3 (the handle, or
// DOOR_COM1 when the handle is -1); a rate of 0 there would silently make a
// caller's session local, so it is taken as the fastest common rate. Any
// other comm type is no connection we can serve.
bool TakeConnection() {
  switch (DoorSession().Door32CommType) {
    case kLocal:
      DoorSession().ComPort = 0;
      if (const int16_t port = FirstNamedPort(); port != 0) {
        RemoteOn(port);
      } else {
        DoorSession().BaudRate = 0;
      }
      return true;
    case kSerial:
    case kTelnet: RemoteOn(kHandlePort); return true;
    default: return false;
  }
}

constexpr LineField kDoor32Sys[] = {
    NumberLine(1, &S::Door32CommType),   NumberLine(2, &S::Door32Handle),
    NumberLine(3, &S::BaudRate),         TextLine(6, &S::UserName),  // the real name; line 7 is the alias
    NumberLine(8, &S::SecurityLevel),    NumberLine(9, &S::MinutesLeft),
    NumberFlagLine(10, &S::AnsiEnabled),  // 0 ASCII; ANSI, AVATAR, RIP and MAX all take ANSI
    TextLine(11, &S::NodeNumber),
};

}  // namespace

void ReadDoor32Sys() { ReadLineDropFile(kDoor32SysNames, kDoor32Sys, TakeConnection); }

bool Door32HandleGiven() {
  return (DoorSession().Door32CommType == kSerial || DoorSession().Door32CommType == kTelnet) &&
         DoorSession().Door32Handle >= 0;
}
