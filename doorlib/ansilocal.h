// The local ANSI interpreter: carries out text with ANSI colour and cursor
// sequences on the local text window, one byte at a time, so the sysop sees
// what the caller's terminal shows.
#pragma once
#include <cstdint>
#include <string_view>

void LocalPutChar(uint8_t byte);
void LocalWrite(std::string_view text);
void ResetLocalAnsi();  // empty escape buffer, saved cursor 1,1
