// DOS names on a Linux disk: backslashes, drive letters mapped through
// DOOR_DRIVE_C (and the other letters), and names matched without regard to
// letter case, component by component, when they do not exist exactly.
#pragma once
#include <string>
#include <string_view>

namespace platform {

struct ResolvedPath {
  int error = 0;          // 0, or kDosPathNotFound for an unmapped drive or a missing directory
  std::string host_path;  // the Linux path to use (the last component as typed if nothing matches)
};

ResolvedPath ResolveDosPath(std::string_view dos_name);

// A name written as a Linux path ("/srv/bbs/node1", "drop/node1"): "/" as its
// separator, no backslash and no drive letter. Such a name is shown as given;
// a DOS name ("C:\BBS\NODE1", or a bare "NODE1") in capitals, as DOS shows it.
bool IsHostPathForm(std::string_view name);

// Current drive (0 = A) and directory, as DOS functions 19h/0Eh and 47h/3Bh see them.
int CurrentDrive();
void SelectDrive(int drive);
// Full path with the drive letter, e.g. "C:\BBS\DOOR"; a host directory outside
// every mapped drive is returned as the host path.
std::string CurrentDirectory();
int ChangeDirectory(std::string_view dos_path);  // returns a DOS error number

}  // namespace platform
