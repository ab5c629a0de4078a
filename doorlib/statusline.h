// The sysop's status line on rows 24-25 and the sysop's keys.
#pragma once
#include <cstdint>

void DoorStatusLine(bool full);
uint8_t DoorSysopKey();
void DoorHideCursor();
void DoorShowCursor();
void ResetStatusLine();  // CursorShape back to "not read yet"
