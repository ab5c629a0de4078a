// The local interpreter's state between writes, which every local output
// shares: the parser's place in a sequence and the saved cursor.
#pragma once
#include <cstdint>

#include "doorlib/ansiparser.h"

struct SavedCursor {
  uint16_t x = 1;
  uint16_t y = 1;
  bool operator==(const SavedCursor&) const = default;
};

struct LocalAnsiState {
  AnsiParser parser;  // text state, no sequence
  SavedCursor saved;
};
