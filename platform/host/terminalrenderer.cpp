// Rendering video memory as CP437 glyphs in UTF-8 with ANSI colours.
#include "platform/host/terminalrenderer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/pc/cp437.h"

namespace platform {
std::string AnsiMove(int row, int column) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H"; }

TerminalCaps TerminalCaps::Ansi() {
  TerminalCaps caps;
  for (int pc = 0; pc < 8; ++pc) {
    const std::string ansi = std::to_string(kPcToAnsiColour[pc]);
    caps.foreground[pc] = "\x1b[3" + ansi + "m";
    caps.foreground[pc + 8] = "\x1b[9" + ansi + "m";
    caps.background[pc] = "\x1b[4" + ansi + "m";
  }
  caps.reset = "\x1b[0m";
  caps.blink = "\x1b[5m";
  caps.hide_cursor = "\x1b[?25l";
  caps.show_cursor = "\x1b[?25h";
  caps.clear_all = "\x1b[H\x1b[2J";
  caps.clear_to_end = "\x1b[J";
  caps.move = AnsiMove;
  return caps;
}

namespace {
// The window's rows in the order they give way on a short terminal.
constexpr std::array<int, kScreenRows - 2> kWindowRowsGivingWay{20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,
                                                                8,  7,  6,  5,  4,  3,  2,  1,  21, 23, 22};
}  // namespace

ScreenLayout::ScreenLayout(int rows, int columns, int cursor_row) {
  rows = std::max(rows, 1);
  visible_columns_ = std::clamp(columns, 1, kScreenColumns);
  // The status rows take the terminal's last rows, the window what is left.
  const int status_rows = std::min(rows, 2);
  const int window_rows = std::min(rows - status_rows, kScreenRows - 2);
  std::array<bool, kScreenRows - 2> shown{};
  shown.fill(true);
  int to_give_up = kScreenRows - 2 - window_rows;
  for (const int row : kWindowRowsGivingWay) {
    if (to_give_up == 0) break;
    if (row == cursor_row && window_rows > 0) continue;
    shown[static_cast<size_t>(row - 1)] = false;
    --to_give_up;
  }
  int terminal_row = 0;
  for (int row = 1; row <= kScreenRows - 2; ++row) {
    terminal_row_[static_cast<size_t>(row - 1)] = shown[static_cast<size_t>(row - 1)] ? ++terminal_row : 0;
  }
  const int status_top = std::min(rows, kScreenRows) - status_rows + 1;
  terminal_row_[kScreenRows - 2] = status_rows == 2 ? status_top : 0;
  terminal_row_[kScreenRows - 1] = status_top + status_rows - 1;
}

namespace {
std::string Range(const char* one, const char* many, int first, int last) {
  if (first == last) return std::string(one) + " " + std::to_string(first);
  return std::string(many) + " " + std::to_string(first) + "-" + std::to_string(last);
}
}  // namespace

std::string ScreenLayout::Hidden() const {
  std::string hidden;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (TerminalRow(row) != 0) continue;
    int last = row;
    while (last < kScreenRows && TerminalRow(last + 1) == 0) ++last;
    if (!hidden.empty()) hidden += ", ";
    hidden += Range("row", "rows", row, last);
    row = last;
  }
  if (visible_columns_ < kScreenColumns) {
    if (!hidden.empty()) hidden += " and ";
    hidden += Range("column", "columns", visible_columns_ + 1, kScreenColumns);
  }
  return hidden;
}

CursorState CursorFromShape(ScreenPosition position, uint16_t shape) {
  return {position.column, position.row, (shape & kCursorShapeHidden) == 0};
}

void TerminalRenderer::Render(const uint8_t* video, CursorState cursor, std::string& out) {
  FollowCursorRow(cursor.row);
  const bool cells_same = front_valid_ && std::memcmp(front_.data(), video, kVideoBytes) == 0;
  if (cells_same && cursor == shown_cursor_) return;
  if (!front_valid_) RepaintStart(out);
  if (!cells_same) {
    if (shown_cursor_.visible) out += caps_.hide_cursor;  // no cursor flitting over the cells
    shown_cursor_.visible = false;
    for (int index = 0; index < kVideoBytes; index += 2) {
      if (front_valid_ && front_[index] == video[index] && front_[index + 1] == video[index + 1]) {
        continue;
      }
      DrawCell(index, video[index], video[index + 1], out);
      front_[index] = video[index];
      front_[index + 1] = video[index + 1];
    }
    front_valid_ = true;
  }
  PlaceCursor(cursor, out);
}

// On a short terminal the rows shown follow the cursor's row, so whatever is
// typed (in chat, at a prompt) shows; a change of rows repaints the screen.
void TerminalRenderer::FollowCursorRow(int cursor_row) {
  const int row_to_keep = cursor_row <= kScreenRows - 2 ? cursor_row : 0;
  const ScreenLayout wanted(terminal_rows_, terminal_columns_, row_to_keep);
  if (wanted == layout_) return;
  layout_ = wanted;
  Invalidate();
}

void TerminalRenderer::RepaintStart(std::string& out) {
  out += caps_.reset;
  out += caps_.clear_all;
  terminal_attribute_ = -1;
  terminal_column_ = terminal_row_ = 0;
  shown_cursor_.visible = true;  // not known: hidden again before drawing
}

void TerminalRenderer::DrawCell(int index, uint8_t glyph, uint8_t attribute, std::string& out) {
  const int cell = index / 2;
  const int screen_row = cell / kScreenColumns + 1;
  const int column = cell % kScreenColumns + 1;
  if (!layout_.Shows(screen_row, column)) return;
  const int row = layout_.TerminalRow(screen_row);
  if (row != terminal_row_ || column != terminal_column_) out += caps_.move(row, column);
  if (attribute != terminal_attribute_) {
    AppendAttribute(attribute, out);
    terminal_attribute_ = attribute;
  }
  AppendCp437AsUtf8(out, glyph);
  terminal_row_ = row;
  // After the last column terminals differ (pending wrap): position unknown.
  terminal_column_ = column < layout_.VisibleColumns() ? column + 1 : 0;
}

void TerminalRenderer::PlaceCursor(CursorState cursor, std::string& out) {
  // A cursor on a hidden cell is not shown.
  const bool on_terminal = cursor.visible && layout_.Shows(cursor.row, cursor.column);
  if (on_terminal) {
    const int row = layout_.TerminalRow(cursor.row);
    if (row != terminal_row_ || cursor.column != terminal_column_) {
      out += caps_.move(row, cursor.column);
      terminal_row_ = row;
      terminal_column_ = cursor.column;
    }
    if (!shown_cursor_.visible) out += caps_.show_cursor;
  } else if (shown_cursor_.visible) {
    out += caps_.hide_cursor;
  }
  shown_cursor_ = cursor;
  shown_cursor_.visible = on_terminal;
}

void TerminalRenderer::AppendAttribute(uint8_t attribute, std::string& out) const {
  out += caps_.reset;
  if (Blinks(attribute)) out += caps_.blink;
  out += caps_.foreground[ForegroundOf(attribute)];
  out += caps_.background[BackgroundColourOf(attribute)];
}

}  // namespace platform
