// The local ANSI interpreter: carries out text with ANSI colour and cursor
// sequences on the local text window, so the sysop sees what the caller's
// terminal shows. A parser with explicit states collects each sequence and
// its parameters; a performer carries out what it found on the text window.
// Runs of plain text go to the window in one call.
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

// A sequence keeps at most this many characters, ESC and "[" included;
// parameter characters past it are dropped.
inline constexpr std::size_t kEscapeBufferCapacity = 255;
// Every parameter the kept characters can hold has a slot: a digit, then one
// parameter for each ";".
inline constexpr std::size_t kMaxAnsiParameters = kEscapeBufferCapacity - 2;
// A parameter's value stops growing here, so a huge count stays huge.
inline constexpr uint16_t kMaxAnsiParameterValue = 65535;

enum class AnsiParserState : uint8_t {
  Text,        // plain text and controls
  Escape,      // after ESC
  Bracket,     // after ESC [
  Parameters,  // after ESC [ and a digit: digits and ";" until the final byte
};

struct LocalAnsiState {
  AnsiParserState State = AnsiParserState::Text;
  // Characters of the sequence kept so far, ESC first (0 in text).
  std::size_t EscapeLength = 0;
  // The parameters begun so far; the last is the one being collected.
  std::array<uint16_t, kMaxAnsiParameters> Parameters{};
  std::size_t ParameterCount = 0;
  bool SecondParameterHasDigits = false;  // row;column needs a digit after the ";"
  uint16_t SavedCursorX = 1;
  uint16_t SavedCursorY = 1;
};

extern LocalAnsiState LocalAnsi;

void LocalPutChar(uint8_t byte);
void LocalWrite(std::string_view text);
void ResetLocalAnsi();  // text state, no sequence, saved cursor 1,1
