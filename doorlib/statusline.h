// The sysop's status line on rows 24-25.
#pragma once
#include <cstdint>

// Rows 1-23 are the application's window, rows 24-25 the sysop's status rows.
inline constexpr int kApplicationBottomRow = 23;
inline constexpr int kStatusTopRow = 24;
inline constexpr int kStatusBottomRow = 25;

void DoorStatusLine(bool full);
void DoorHideCursor();
void DoorShowCursor();
