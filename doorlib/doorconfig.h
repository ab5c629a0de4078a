// The command line, the configuration file, and then either the local logon
// or the drop-file reader the BBS type names.
#pragma once
#include <cstdint>
#include <string>

void DoorReadConfig();

// Lines 1-5 of the configuration file, as read.
struct DoorConfigLines {
  std::string bbs_type;
  std::string drop_path;
  std::string bbs_name;
  std::string line4;
  int32_t locked_baud = 0;
};
// 0 with the lines read; the DOS error when the file cannot be opened; 106
// (invalid numeric format) when line 5 is no number.
int ReadDoorConfigLines(const std::string& name, DoorConfigLines& lines);
// DropPath given the separator its form ends in, as the dispatch does.
void EndDropPathWithSeparator();
