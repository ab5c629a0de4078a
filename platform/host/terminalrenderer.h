// Draws video memory on an ANSI terminal: a front buffer remembers what the
// terminal shows, and each render sends only the cells that changed.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/pc/text_attribute.h"
#include "platform/pc/video.h"

namespace platform {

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

// Where the PC's 80x25 screen goes on a terminal of another size. At the top
// left; on fewer than 25 rows the two status rows keep the last two rows, and
// the window gives up the rows that matter least first: row 20 (blank between
// a listing page and the prompts), then the listing's rows from 19 upward. The
// prompts' row 22, chat's bottom rows 21-23 and the cursor's row stay longest,
// so what is typed shows at every size. Columns past the terminal's width are cut.
class ScreenLayout {
 public:
  ScreenLayout() : ScreenLayout(kScreenRows, kScreenColumns) {}
  // cursor_row 0: no row is kept for the cursor.
  ScreenLayout(int rows, int columns, int cursor_row = 0);

  // The terminal row of a screen row (both 1-based); 0 when it is hidden.
  int TerminalRow(int screen_row) const {
    return screen_row >= 1 && screen_row <= kScreenRows ? terminal_row_[static_cast<size_t>(screen_row - 1)] : 0;
  }
  int VisibleColumns() const { return visible_columns_; }
  bool Shows(int screen_row, int column) const { return TerminalRow(screen_row) != 0 && column <= visible_columns_; }
  // What the terminal cannot show ("row 23", "rows 20-23 and columns 71-80");
  // empty when it shows the whole screen.
  std::string Hidden() const;
  bool operator==(const ScreenLayout&) const = default;

 private:
  std::array<int, kScreenRows> terminal_row_{};
  int visible_columns_ = kScreenColumns;
};

class TerminalRenderer {
 public:
  explicit TerminalRenderer(TerminalCaps caps) : caps_(std::move(caps)) {}

  // The terminal's size changed: the next render repaints everything.
  void SetTerminalSize(int rows, int columns) {
    terminal_rows_ = rows;
    terminal_columns_ = columns;
    layout_ = ScreenLayout(rows, columns);
    Invalidate();
  }
  // The layout of the last render (it keeps the cursor's row on the terminal).
  const ScreenLayout& layout() const { return layout_; }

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

  void FollowCursorRow(int cursor_row);

  TerminalCaps caps_;
  int terminal_rows_ = kScreenRows, terminal_columns_ = kScreenColumns;
  ScreenLayout layout_;
  std::array<uint8_t, kVideoBytes> front_{};
  bool front_valid_ = false;
  CursorState shown_cursor_;
  int terminal_attribute_ = -1;                 // -1: not known
  int terminal_column_ = 0, terminal_row_ = 0;  // 0: not known (after column 80)
};

}  // namespace platform
