// Keyboard input with the inactivity and time limits.
#pragma once
#include <cstdint>
#include <functional>

uint8_t DoorReadKey();
int16_t DoorMinutesOn();
int16_t DoorMinutesLeft();

// Seconds of the day from the DOS clock, and elapsed seconds with one midnight wrap.
int32_t SecondsOfDayNow();
int32_t ElapsedSeconds(int32_t from, int32_t to);
// Milliseconds from now until the time of day next reaches `second` (taken
// modulo a day); 0 when it is that second's first moment now.
uint32_t MsUntilSecondOfDay(int64_t second);

// Tests: what one iteration of DoorReadKey's wait does to give the processor
// away (platform::WaitForEvent until the next check unless replaced), so a
// test can make a key arrive at a chosen moment of the virtual clock; an
// empty function restores it.
void SetReadKeyIdleStepForTest(std::function<void()> step);
