// Keyboard input with the inactivity and time limits.
#pragma once
#include <cstdint>

uint8_t DoorReadKey();
int16_t DoorMinutesOn();
int16_t DoorMinutesLeft();

// Seconds of the day from the DOS clock, and elapsed seconds with one midnight wrap.
int32_t SecondsOfDayNow();
int32_t ElapsedSeconds(int32_t from, int32_t to);
