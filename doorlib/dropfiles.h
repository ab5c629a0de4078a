// Readers of the BBS drop files; each reads DoorSession().DropPath, fills its
// fields of DoorSession, or reports a failure and ends the program.
#pragma once

void ReadDoorSys();
void ReadDorinfoDef();
void ReadCallinfoBbs();
void ReadSfdoorsDat();
void ReadPcboardSys();
void ReadTritelSys();
void ReadDoor32Sys();
void ReadChainTxt();  // WWIV's CHAIN.TXT
// DORINFO1.DEF, or the one DORINFOn.DEF the reader takes in its place, is in DropPath.
bool DorinfoPresent();
// True when DOOR32.SYS handed the caller's line over as a handle (comm type
// 1 or 2, handle 0 or more); the serial driver makes it COM1's line.
bool Door32HandleGiven();
