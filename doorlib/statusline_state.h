// The status line's state: the cursor shape it found, kept while it hides
// the cursor, and what it drew last.
#pragma once
#include <array>
#include <cstdint>
#include <string>

inline constexpr uint16_t kCursorShapeNotRead = 0xFFFF;
inline constexpr size_t kStatusRowsBytes = 2 * 80 * 2;  // rows 24-25, character and attribute

struct StatusLineState {
  uint16_t CursorShape = kCursorShapeNotRead;
  // The facts the rows were last drawn from and the cells as drawn: a
  // redraw that would change neither is skipped.
  std::string DrawnFrom;
  std::array<uint8_t, kStatusRowsBytes> DrawnRows{};
};
