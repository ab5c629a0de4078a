// The sysop's keys: a local key typed in place of the caller, or a function
// key acted on (minutes taken or given, the DOS shell, the door ended, chat,
// the help line).
#pragma once
#include <cstdint>

// The character typed, or 0 for an extended key (acted on or ignored). Reads
// without testing first: call it only when a key is waiting.
uint8_t DoorSysopKey();
