// The table of drop-file formats and the lookup of a BBS type in it.
#include "doorlib/dropfile_formats.h"

#include <algorithm>

#include "doorlib/dropfiles.h"

namespace {

constexpr DropFileFormat kFormats[] = {
    {"GAP", "DOOR.SYS", ReadDoorSys},        {"PCB", "PCBOARD.SYS", ReadPcboardSys},
    {"SF", "SFDOORS.DAT", ReadSfdoorsDat},   {"RBBS", "DORINFO1.DEF", ReadDorinfoDef},
    {"WC", "CALLINFO.BBS", ReadCallinfoBbs}, {"TRITEL", "TRITEL.SYS", ReadTritelSys},
    {"DOOR32", "DOOR32.SYS", ReadDoor32Sys}, {"WWIV", "CHAIN.TXT", ReadChainTxt},
};

}  // namespace

std::span<const DropFileFormat> DropFileFormats() { return kFormats; }

std::optional<DropFileFormat> DropFileFormatOf(std::string_view bbs_type) {
  const auto* found = std::find_if(std::begin(kFormats), std::end(kFormats),
                                   [&](const DropFileFormat& format) { return format.bbs_type == bbs_type; });
  if (found == std::end(kFormats)) return std::nullopt;
  return *found;
}
