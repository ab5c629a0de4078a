// Each drop file's names, in one home: the file as opened and as its three
// failure messages name it. The formats table gives them to the messages
// that list or name the formats, and each reader reads under them.
#pragma once
#include <string_view>

#include "doorlib/dropfile_walker.h"

inline constexpr std::string_view kDropFileReadingFirst = "\xFE ERROR reading from file: ";

inline constexpr DropFileNames kDoorSysNames{"door.sys", "DOOR.SYS",
                                             "\xFE ERROR: Could not read from file: ", "DOOR.SYS"};
inline constexpr DropFileNames kPcboardSysNames{"pcboard.sys", "PCBOARD.SYS", kDropFileReadingFirst, "PCBOARD.SYS!"};
inline constexpr DropFileNames kSfdoorsDatNames{"sfdoors.dat", "SFDOORS.DAT", kDropFileReadingFirst, "SFDOORS.DAT!"};
inline constexpr DropFileNames kDorinfoDefNames{"dorinfo1.def", "DORINFO1.DEF", kDropFileReadingFirst, "DORINFO1.DEF"};
inline constexpr DropFileNames kCallinfoBbsNames{"callinfo.bbs", "CALLINFO.BBS", kDropFileReadingFirst,
                                                 "CALLINFO.BBS!"};
inline constexpr DropFileNames kTritelSysNames{"tritel.sys", "TRITEL.SYS", kDropFileReadingFirst, "TRITEL.SYS!"};
inline constexpr DropFileNames kDoor32SysNames{"door32.sys", "DOOR32.SYS", kDropFileReadingFirst, "DOOR32.SYS!"};
inline constexpr DropFileNames kChainTxtNames{"chain.txt", "CHAIN.TXT", kDropFileReadingFirst, "CHAIN.TXT!"};
