// Readers of the BBS drop files; each reads DoorSession.DropPath, fills its
// fields of DoorSession, or reports a failure and ends the program.
#pragma once
#include <string>

void ReadDoorSys();
void ReadDorinfoDef();
void ReadCallinfoBbs();
void ReadSfdoorsDat();
void ReadPcboardSys();
void ReadTritelSys();
void ReadDoor32Sys();
void TrimBlanks(std::string& text);
