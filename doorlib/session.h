// The door library's one program-wide record of caller, BBS and connection
// facts, with the helpers start-up and the drop-file readers share.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "doorlib/bound_state.h"

struct DoorSessionRecord {
  std::string UserName;
  std::string FirstName;
  std::string DoorName;
  std::string UserCity;
  std::string UserPhone;
  bool AnsiEnabled = true;
  int16_t SecurityLevel = 0;
  int32_t BaudRate = 0;  // 0: local session
  int16_t MinutesLeft = 60;
  std::string BbsName;
  std::string ConfigLine4;
  int32_t LockedBaud = 0;
  std::string DropPath;
  int16_t ComPort = 0;
  // The DOS time of day when the door started, on the PC's clock, which
  // setting the host's wall clock does not move.
  uint16_t StartHour = 0;
  uint16_t StartMinute = 0;
  uint16_t StartSecond = 0;
  uint16_t VideoSegment = 0xB800;
  bool StatusLineEnabled = true;
  bool StatusHelpShown = false;
  bool InChat = false;
  // DOOR32.SYS: comm type (0 local, 1 serial, 2 telnet) and the handle it names.
  int16_t Door32CommType = 0;
  int32_t Door32Handle = -1;
  // For DOOR_LOG only: the configured BBS type and the node, where the drop
  // file says it (DOOR.SYS line 4, DOOR32.SYS line 11, the DORINFOn.DEF name).
  std::string BbsType;
  std::string NodeNumber;
  // vorthanex --check: a start-up failure is thrown as StartupFailureFound,
  // and nothing is shown, logged or ended.
  bool CheckOnly = false;
};

struct StartupFailureFound {
  std::string message;
};

// The one record of the run, owned by the DoorLibrary (doorlib/library.h).
inline DoorSessionRecord& DoorSession() { return LibraryState<DoorSessionRecord>(); }
// A caller on a line; a baud rate of 0 is the sysop's own local session.
inline bool Remote() { return DoorSession().BaudRate != 0; }

inline constexpr std::size_t kMaxText = 255;

std::string UpperStr(std::string_view text);
// A text from a file the door did not write (a drop file's name, city or
// phone, the BBS name): its printable CP437 bytes kept, each control byte
// (0-31 and 127) a "?", so it can be stored, shown and printed as text and
// never acts as a command on a terminal or a printer.
std::string PrintableText(std::string_view text);
bool FileExists(std::string_view name);

// A start-up failure: two BELs, the message and a line end on the local screen
// only (and the message in DOOR_LOG), then the program ends with exit code 0.
// Under CheckOnly it is thrown instead.
[[noreturn]] void DoorStartupFailure(std::string_view message);
