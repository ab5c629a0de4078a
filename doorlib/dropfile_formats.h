// Every drop file the door reads, in one table: the BBS type that names it on
// the configuration's first line, the file the BBS writes, and its reader.
// The configuration, the fuzz target and its seeds all take the formats from
// here, so a new drop file is one row.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doorlib/dropfile_walker.h"

struct DropFileFormat {
  std::string_view bbs_type;  // the keyword, in capitals: "GAP"
  DropFileNames names;        // the file as opened and as the messages name it (names.shown: "DOOR.SYS")
  void (*read)();             // fills DoorSession from the file, or ends the program
  // Whether the reader will find its file in DropPath; unset: file_name is there.
  bool (*present)() = nullptr;
};

// In the order the configuration tries them; the first equal keyword wins.
std::span<const DropFileFormat> DropFileFormats();
// The format a keyword in capitals names; nothing for an unknown one.
std::optional<DropFileFormat> DropFileFormatOf(std::string_view bbs_type);

// "GAP (DOOR.SYS), PCB (PCBOARD.SYS), ...": what line 1 may say, for messages.
std::string BbsTypesList();
bool DropFilePresent(const DropFileFormat& format);
// The formats other than bbs_type's whose drop file is in DropPath.
std::vector<DropFileFormat> DropFilesOfOtherTypes(std::string_view bbs_type);
