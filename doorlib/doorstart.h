// The library's start-up (configuration file, local logon or drop file,
// serial port, local screen, status line) and its exit handler.
#pragma once

// application_checks, when given, runs once the configuration and the drop
// file are read and before the caller's line is opened (a listen: line waits
// there for its caller): what would end the session later for a board
// mistake ends the start instead, before any caller is on.
void DoorStart(void (*application_checks)() = nullptr);
void DoorExit();
