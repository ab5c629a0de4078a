// Reading video memory back in tests.
#pragma once
#include <string>

#include "platform/pc/video.h"

namespace platform::testing {

// The characters of screen row (1-based), columns first..last.
inline std::string ScreenRow(int row, int first = 1, int last = kScreenColumns) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    text += static_cast<char>(VideoMemory()[(row - 1) * 160 + (column - 1) * 2]);
  }
  return text;
}

inline uint8_t ScreenAttr(int column, int row) { return VideoMemory()[(row - 1) * 160 + (column - 1) * 2 + 1]; }

// The row with its trailing blanks removed.
inline std::string TrimmedRow(int row) {
  std::string text = ScreenRow(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace platform::testing
