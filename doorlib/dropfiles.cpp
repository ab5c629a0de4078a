// The six line-oriented drop files, each a table of the lines it reads.
#include "doorlib/dropfiles.h"

#include <algorithm>
#include <cctype>

#include "doorlib/dropfile_names.h"
#include "doorlib/dropfile_walker.h"
#include "doorlib/session.h"
#include "platform/dos/dosfind.h"

namespace {

using S = DoorSessionRecord;

// DOOR.SYS: the rate on line 2 means something only when line 1 named a port.
bool PortChosen() { return DoorSession().ComPort != 0; }

constexpr LineField kDoorSys[] = {
    NumberLine(1, &S::ComPort, PortLine), NumberLine(2, &S::BaudRate).OnlyWhen(PortChosen),
    TextLine(4, &S::NodeNumber),          TextLine(10, &S::UserName),
    TextLine(11, &S::UserCity),           TextLine(12, &S::UserPhone),
    NumberLine(15, &S::SecurityLevel),    NumberLine(19, &S::MinutesLeft),
    FlagLine(20, &S::AnsiEnabled, "GR"),
};

constexpr LineField kDorinfoDef[] = {
    NumberLine(4, &S::ComPort, PortLine),
    NumberLine(5, &S::BaudRate),
    TextLine(7, &S::UserName),        // first name
    JoinedTextLine(8, &S::UserName),  // last name, after one blank even when empty
    TextLine(9, &S::UserCity),
    FlagLine(10, &S::AnsiEnabled, "1"),
    NumberLine(11, &S::SecurityLevel),
    NumberLine(12, &S::MinutesLeft),
};

// CALLINFO.BBS line 2 is a rate code, and the whole line must be the number:
// anything else on it, a trailing blank too, reads as code 0.
std::optional<int64_t> CallinfoRate(std::string_view line) {
  switch (WholeNumber(line).value_or(0)) {
    case 0: return 2400;
    case 1: return 300;
    case 2: return 1200;
    case 3: return 9600;
    case 4: return 19200;
    default: return 0;  // code 5 is local; an unknown code leaves the load value 0, local too
  }
}

constexpr LineField kCallinfoBbs[] = {
    TextLine(1, &S::UserName),      NumberLine(2, &S::BaudRate, CallinfoRate),
    TextLine(3, &S::UserCity),      NumberLine(4, &S::SecurityLevel),
    NumberLine(5, &S::MinutesLeft), FlagLine(6, &S::AnsiEnabled, "COLOR"),
    TextLine(17, &S::UserPhone),    NumberLine(29, &S::ComPort, PortLine),
};

constexpr LineField kSfdoorsDat[] = {
    TextLine(2, &S::UserName),      NumberLine(5, &S::BaudRate),           NumberLine(6, &S::ComPort),
    NumberLine(7, &S::MinutesLeft), FlagLine(10, &S::AnsiEnabled, "TRUE"), NumberLine(11, &S::SecurityLevel),
};

constexpr LineField kTritelSys[] = {
    TextLine(2, &S::UserName),      NumberLine(4, &S::SecurityLevel), FlagLine(6, &S::AnsiEnabled, "Y"),
    NumberLine(7, &S::MinutesLeft), NumberLine(12, &S::ComPort),      NumberLine(13, &S::BaudRate),
};

// CHAIN.TXT line 20 is the caller's rate, or "KB" for a logon at the BBS's
// own keyboard: a local session.
std::optional<int64_t> ChainRate(std::string_view line) {
  if (line == "KB") return 0;
  return LeadingNumber(line);
}

// WWIV's own drop file. Line 2 is the handle, line 3 the real name, which
// names the caller wherever the BBS has one; the time left comes in seconds.
constexpr LineField kChainTxt[] = {
    TextLine(2, &S::UserName),
    TextLineUnlessEmpty(3, &S::UserName),
    NumberLine(11, &S::SecurityLevel),
    FlagLine(14, &S::AnsiEnabled, "1"),
    NumberLine(16, &S::MinutesLeft, SecondsAsMinutes),
    NumberLine(20, &S::BaudRate, ChainRate),
    NumberLine(21, &S::ComPort),
};

// DORINFOn.DEF with n a digit or a letter, in any letter case.
bool IsDorinfoName(std::string_view name) {
  constexpr std::string_view kFirst = "DORINFO", kLast = ".DEF";
  if (name.size() != kFirst.size() + 1 + kLast.size()) return false;
  const std::string upper = UpperStr(name);
  return upper.starts_with(kFirst) && upper.ends_with(kLast) &&
         std::isalnum(static_cast<unsigned char>(upper[kFirst.size()]));
}

// Hosts write the node into the name (node 2 gets DORINFO2.DEF). Without
// DORINFO1.DEF the one DORINFOn.DEF in the drop directory is the caller's;
// with none, or several to choose from, there is no telling.
std::optional<std::string> TheOneOtherDorinfo() {
  if (FileExists(DropFilePath(kDorinfoDefNames.file_name))) return std::nullopt;
  const std::vector<std::string> found = platform::RegularFilesInDosDirectory(DoorSession().DropPath, IsDorinfoName);
  if (found.size() != 1) return std::nullopt;
  return found.front();
}

}  // namespace

void ReadDoorSys() { ReadLineDropFile(kDoorSysNames, kDoorSys); }
void ReadDorinfoDef() {
  const std::optional<std::string> other = TheOneOtherDorinfo();
  if (!other) {
    ReadLineDropFile(kDorinfoDefNames, kDorinfoDef);
    return;
  }
  const std::string shown = UpperStr(*other);
  DoorSession().NodeNumber = shown.substr(7, 1);
  ReadLineDropFile(DropFileNames{*other, shown, kDropFileReadingFirst, shown}, kDorinfoDef);
}
bool DorinfoPresent() {
  return FileExists(DropFilePath(kDorinfoDefNames.file_name)) || TheOneOtherDorinfo().has_value();
}
void ReadCallinfoBbs() { ReadLineDropFile(kCallinfoBbsNames, kCallinfoBbs); }
void ReadSfdoorsDat() { ReadLineDropFile(kSfdoorsDatNames, kSfdoorsDat); }
void ReadTritelSys() { ReadLineDropFile(kTritelSysNames, kTritelSys); }
void ReadChainTxt() { ReadLineDropFile(kChainTxtNames, kChainTxt); }
