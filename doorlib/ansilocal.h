// The local ANSI interpreter: carries out text with ANSI colour and cursor
// sequences on the local text window, so the sysop sees what the caller's
// terminal shows. The parser (ansiparser.h) finds glyphs, controls and
// sequences; the performer here carries them out on the text window and
// keeps the saved cursor.
//
// Understood: ESC[A ESC[B ESC[C ESC[D with or without a count; ESC[H and
// ESC[F with no parameter, a row, or row;column; ESC[2J; ESC[K; ESC[s and
// ESC[u; ESC[...m with 0, 1, 5, 30-37 and 40-47. Form feed clears the window,
// tab runs to the next stop of 8, backspace and DEL blank the cell to the left.
// Anything else is dropped where it stops matching.
#pragma once
#include <cstdint>
#include <string_view>

#include "doorlib/ansiparser.h"

void LocalPutChar(uint8_t byte);
void LocalWrite(std::string_view text);
