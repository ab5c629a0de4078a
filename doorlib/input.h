// Keyboard input with the inactivity and time limits (their clock
// arithmetic is in timelimits.h).
#pragma once
#include <cstdint>

uint8_t DoorReadKey();

// The time limit while output waits for a caller who is not taking it: the
// session still ends at its minute (the serial driver's send-wait watch).
void DoorWatchTimeWhileSending();
