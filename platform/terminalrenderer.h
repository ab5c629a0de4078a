// Draws video memory on an ANSI terminal: a front buffer remembers what the
// terminal shows, and each render sends only the cells that changed.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/video.h"

namespace platform {

// ANSI colour numbers of the PC colours 0-7 (black, blue, green, cyan, red,
// magenta, brown, light grey).
inline constexpr std::array<int, 8> kPcToAnsiColor = {0, 4, 2, 6, 1, 5, 3, 7};

// What the terminal needs to be told, as ready strings (from terminfo, or the
// ANSI defaults of Ansi()).
struct TerminalCaps {
  std::array<std::string, 16> foreground;  // in PC colour order
  std::array<std::string, 8> background;   // in PC colour order
  std::string reset, blink, hide_cursor, show_cursor, clear_all, clear_to_end;
  std::string (*move)(int row, int column) = nullptr;  // 1-based

  static TerminalCaps Ansi();
};

std::string AnsiMove(int row, int column);

struct CursorState {
  int column = 1, row = 1;
  bool visible = true;
  bool operator==(const CursorState&) const = default;
};

// Hidden exactly when the BIOS cursor shape says so (bit 5 of the start line).
CursorState CursorFromShape(ScreenPosition position, uint16_t shape);

class TerminalRenderer {
 public:
  explicit TerminalRenderer(TerminalCaps caps) : caps_(std::move(caps)) {}

  // Appends to out what brings the terminal to video (kVideoBytes) and cursor;
  // appends nothing when neither changed. The first render repaints everything.
  void Render(const uint8_t* video, CursorState cursor, std::string& out);
  // The terminal was used by someone else: the next render repaints everything.
  void Invalidate() { front_valid_ = false; }
  const TerminalCaps& caps() const { return caps_; }

 private:
  void RepaintStart(std::string& out);
  void DrawCell(int index, uint8_t glyph, uint8_t attribute, std::string& out);
  void PlaceCursor(CursorState cursor, std::string& out);
  void AppendAttribute(uint8_t attribute, std::string& out) const;

  TerminalCaps caps_;
  std::array<uint8_t, kVideoBytes> front_{};
  bool front_valid_ = false;
  CursorState shown_cursor_;
  int terminal_attribute_ = -1;     // -1: not known
  int terminal_column_ = 0, terminal_row_ = 0;  // 0: not known (after column 80)
};

}  // namespace platform
