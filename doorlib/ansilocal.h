// The local ANSI interpreter: carries out text with ANSI colour and cursor
// sequences on the local text window, one byte at a time, so the sysop sees
// what the caller's terminal shows.
//
// Understood: ESC[A ESC[B ESC[C ESC[D with or without a count; ESC[H and
// ESC[F with no parameter, a row, or row;column; ESC[2J; ESC[K; ESC[s and
// ESC[u; ESC[...m with 0, 1, 5, 30-37 and 40-47. Form feed clears the window,
// tab runs to the next stop of 8, backspace and DEL blank the cell to the left.
// Anything else is dropped where it stops matching.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t kEscapeBufferCapacity = 255;

struct LocalAnsiState {
  // The sequence collected so far, ESC first; its length is the parser state:
  // 0 text, 1 after ESC, 2 after ESC[, 3 or more while parameters come.
  std::array<uint8_t, kEscapeBufferCapacity> EscapeBuffer{};
  std::size_t EscapeLength = 0;
  uint16_t SavedCursorX = 1;
  uint16_t SavedCursorY = 1;
};

extern LocalAnsiState LocalAnsi;

void LocalPutChar(uint8_t byte);
void LocalWrite(std::string_view text);
void ResetLocalAnsi();  // empty escape buffer, saved cursor 1,1
