// The library's start-up (configuration file, local logon or drop file,
// serial port, local screen, status line) and its exit handler.
#pragma once

void DoorStart();
void DoorExit();
