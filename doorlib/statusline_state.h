// The status line's state: the cursor shape it found, kept while it hides
// the cursor.
#pragma once
#include <cstdint>

inline constexpr uint16_t kCursorShapeNotRead = 0xFFFF;

struct StatusLineState {
  uint16_t CursorShape = kCursorShapeNotRead;
};
