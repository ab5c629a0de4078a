// Drop-file readers: placeholders that report the file as missing until the
// real readers land, so the library links.
#include "doorlib/dropfiles.h"

#include "doorlib/session.h"

namespace {

[[noreturn]] void NotFound(std::string_view file_name) {
  DoorStartupFailure("\xFE ERROR: " + UpperStr(DoorSession.DropPath) + std::string(file_name) + " not found!");
}

}  // namespace

void ReadDoorSys() { NotFound("DOOR.SYS"); }
void ReadDorinfoDef() { NotFound("DORINFO1.DEF"); }
void ReadCallinfoBbs() { NotFound("CALLINFO.BBS"); }
void ReadSfdoorsDat() { NotFound("SFDOORS.DAT"); }
void ReadPcboardSys() { NotFound("PCBOARD.SYS"); }
void ReadTritelSys() { NotFound("TRITEL.SYS"); }
void ReadDoor32Sys() { NotFound("DOOR32.SYS"); }

void TrimBlanks(std::string& text) {
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  while (!text.empty() && text.back() == ' ') text.pop_back();
}
