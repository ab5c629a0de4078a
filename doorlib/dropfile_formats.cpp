// The table of drop-file formats and the lookup of a BBS type in it.
#include "doorlib/dropfile_formats.h"

#include <algorithm>

#include "doorlib/dropfile_names.h"
#include "doorlib/dropfile_walker.h"
#include "doorlib/dropfiles.h"
#include "doorlib/session.h"

namespace {

constexpr DropFileFormat kFormats[] = {
    {"GAP", kDoorSysNames, ReadDoorSys},        {"PCB", kPcboardSysNames, ReadPcboardSys},
    {"SF", kSfdoorsDatNames, ReadSfdoorsDat},   {"RBBS", kDorinfoDefNames, ReadDorinfoDef, DorinfoPresent},
    {"WC", kCallinfoBbsNames, ReadCallinfoBbs}, {"TRITEL", kTritelSysNames, ReadTritelSys},
    {"DOOR32", kDoor32SysNames, ReadDoor32Sys}, {"WWIV", kChainTxtNames, ReadChainTxt},
};

}  // namespace

std::span<const DropFileFormat> DropFileFormats() { return kFormats; }

std::optional<DropFileFormat> DropFileFormatOf(std::string_view bbs_type) {
  const auto* found = std::find_if(std::begin(kFormats), std::end(kFormats),
                                   [&](const DropFileFormat& format) { return format.bbs_type == bbs_type; });
  if (found == std::end(kFormats)) return std::nullopt;
  return *found;
}

std::string BbsTypesList() {
  std::string list;
  for (const DropFileFormat& format : kFormats) {
    if (!list.empty()) list += ", ";
    list += std::string(format.bbs_type) + " (" + std::string(format.names.shown) + ")";
  }
  return list;
}

bool DropFilePresent(const DropFileFormat& format) {
  return format.present != nullptr ? format.present() : FileExists(DropFilePath(format.names.file_name));
}

std::vector<DropFileFormat> DropFilesOfOtherTypes(std::string_view bbs_type) {
  std::vector<DropFileFormat> found;
  for (const DropFileFormat& format : kFormats) {
    if (format.bbs_type != bbs_type && DropFilePresent(format)) found.push_back(format);
  }
  return found;
}
