// DOOR32.SYS, the drop file of the 32-bit BBS packages: the connection comes
// as a comm type and an already open handle instead of a port and a rate.
#include "doorlib/dropfile_walker.h"
#include "doorlib/dropfiles.h"
#include "doorlib/session.h"

namespace {

using S = DoorSessionRecord;

enum Door32CommType : int16_t { kLocal = 0, kSerial = 1, kTelnet = 2 };
constexpr int32_t kRateWhenNoneGiven = 115200;
constexpr int16_t kHandlePort = 1;  // the serial driver makes COM1 the handle

// Local: no port, rate 0. Serial or telnet: COM1 at the rate of line 3; a rate
// of 0 there would silently make a caller's session local, so it is taken as
// the fastest common rate. Any other comm type is no connection we can serve.
bool TakeConnection() {
  switch (DoorSession.Door32CommType) {
    case kLocal:
      DoorSession.ComPort = 0;
      DoorSession.BaudRate = 0;
      return true;
    case kSerial:
    case kTelnet:
      DoorSession.ComPort = kHandlePort;
      if (DoorSession.BaudRate == 0) DoorSession.BaudRate = kRateWhenNoneGiven;
      return true;
    default:
      return false;
  }
}

constexpr DropFileNames kDoor32Names{"door32.sys", "DOOR32.SYS", "\xFE ERROR reading from file: ", "DOOR32.SYS!"};
constexpr LineField kDoor32Sys[] = {
    NumberLine(1, &S::Door32CommType),
    NumberLine(2, &S::Door32Handle),
    NumberLine(3, &S::BaudRate),
    TextLine(6, &S::UserName),  // the real name; line 7 is the alias
    NumberLine(8, &S::SecurityLevel),
    NumberLine(9, &S::MinutesLeft),
    NumberFlagLine(10, &S::AnsiEnabled),  // 0 ASCII; ANSI, AVATAR, RIP and MAX all take ANSI
};

}  // namespace

void ReadDoor32Sys() { ReadLineDropFile(kDoor32Names, kDoor32Sys, TakeConnection); }
