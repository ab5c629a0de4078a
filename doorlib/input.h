// Keyboard input with the inactivity and time limits (their clock
// arithmetic is in timelimits.h).
#pragma once
#include <cstdint>
#include <functional>

uint8_t DoorReadKey();

// The time limit while output waits for a caller who is not taking it: the
// session still ends at its minute (the serial driver's send-wait watch).
void DoorWatchTimeWhileSending();

// Tests: what one iteration of DoorReadKey's wait does to give the processor
// away (platform::WaitForEvent until the next check unless replaced), so a
// test can make a key arrive at a chosen moment of the virtual clock; an
// empty function restores it.
void SetReadKeyIdleStepForTest(std::function<void()> step);
