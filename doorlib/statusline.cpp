// Drawing the status line's two rows and keeping its figures up to date.
#include "doorlib/statusline.h"

#include <cstring>
#include <string>
#include <string_view>

#include "doorlib/bound_state.h"
#include "doorlib/session.h"
#include "doorlib/statusline_state.h"
#include "doorlib/timelimits.h"
#include "platform/dos/program.h"
#include "platform/host/doorlog.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/text_attribute.h"
#include "platform/pc/video.h"

namespace {

constexpr uint8_t kStatusAttribute =
    platform::MakeAttribute(platform::PcColour::kBlack, platform::PcColour::kLightGrey);

StatusLineState& State() { return LibraryState<StatusLineState>(); }

// Pascal's Write(value:3): right-aligned in 3 columns, longer values in full.
std::string RightAligned3(int value) {
  std::string digits = std::to_string(value);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
  return digits;
}

// Column where a text centred on column `centre` starts; the halving drops the fraction.
int CentredColumn(int centre, std::string_view text) { return centre - static_cast<int>(text.size() / 2); }

// Writes the status texts straight into the cells of rows 24-25, where the
// window's own writing would scroll both rows up once a text reached column
// 80 of row 25 (a four-character minutes value does). A text wraps from row
// 24 to row 25 as the window would and stops at the last cell; its bytes are
// shown as glyphs, never acted on as controls. A position outside the rows
// leaves the pen where the last text ended, as a cursor move would.
class StatusRowPen {
 public:
  void WriteAt(int column, int screen_row, std::string_view text) {
    if (column >= 1 && column <= platform::kScreenColumns && screen_row >= kStatusTopRow &&
        screen_row <= kStatusBottomRow) {
      column_ = column;
      row_ = screen_row;
    }
    for (char byte : text) {
      if (row_ > kStatusBottomRow) return;
      uint8_t* cell = platform::VideoMemory() + ((row_ - 1) * platform::kScreenColumns + column_ - 1) * 2;
      cell[0] = static_cast<uint8_t>(byte);
      cell[1] = kStatusAttribute;
      if (++column_ > platform::kScreenColumns) {
        column_ = 1;
        ++row_;
      }
    }
  }

 private:
  int column_ = 1;
  int row_ = kStatusTopRow;
};

std::string RateText() {
  if (!Remote()) return "(LOCAL)";
  std::string text = "(";
  text.append(std::to_string(DoorSession().BaudRate));
  text.push_back(')');
  return text;
}

void DrawCallerFacts() {
  StatusRowPen pen;
  pen.WriteAt(2, 24, DoorSession().UserName + " ");
  pen.WriteAt(CentredColumn(40, DoorSession().DoorName), 24, DoorSession().DoorName);
  pen.WriteAt(66, 24, "Time On  : " + RightAligned3(DoorMinutesOn()));
  pen.WriteAt(2, 25, "Security Level: " + std::to_string(DoorSession().SecurityLevel));
  pen.WriteAt(33, 25, "[HOME] For Help");
  const std::string rate = RateText();
  pen.WriteAt(CentredColumn(55, rate), 25, rate);
  // Each row's minutes come from a clock reading of their own.
  pen.WriteAt(66, 25, "Time Left :" + RightAligned3(DoorSession().MinutesLeft - DoorMinutesOn()));
}

void DrawFunctionKeyHelp() {
  StatusRowPen pen;
  pen.WriteAt(2, 24, "[F6] Take 5 Minutes");
  pen.WriteAt(30, 24, "[ALT]+[D] Drop To DOS");
  pen.WriteAt(65, 24, "[F9] Quit Door");
  pen.WriteAt(2, 25, "[F7] Give 5 Minutes");
  pen.WriteAt(30, 25, "[F10] Chat Mode");
}

// Everything the rows show, as of now.
std::string FactsShown() {
  if (DoorSession().StatusHelpShown) return "help";
  const int16_t minutes_on = DoorMinutesOn();
  return DoorSession().UserName + '\n' + DoorSession().DoorName + '\n' + std::to_string(minutes_on) + '\n' +
         std::to_string(DoorSession().SecurityLevel) + '\n' + RateText() + '\n' +
         std::to_string(DoorSession().MinutesLeft - minutes_on);
}

const uint8_t* StatusRowCells() {
  return platform::VideoMemory() + static_cast<size_t>(kStatusTopRow - 1) * platform::kScreenColumns * 2;
}

static_assert(kStatusRowsBytes == (kStatusBottomRow - kStatusTopRow + 1) * platform::kScreenColumns * 2);

// The rows still show what they were drawn with, from the same facts: a
// key wait's redraw (every key echoed) would change nothing.
bool RowsCurrent(const std::string& facts) {
  return facts == State().DrawnFrom && std::memcmp(StatusRowCells(), State().DrawnRows.data(), kStatusRowsBytes) == 0;
}

void NoteRowsDrawn(std::string facts) {
  State().DrawnFrom = std::move(facts);
  std::memcpy(State().DrawnRows.data(), StatusRowCells(), kStatusRowsBytes);
}

void ReadCursorShapeOnce() {
  if (State().CursorShape == kCursorShapeNotRead) {
    State().CursorShape = platform::BiosGetCursorShape();
  }
}

}  // namespace

void DoorStatusLine(bool full) {
  if (!DoorSession().StatusLineEnabled) return;
  std::string facts = FactsShown();
  if (!full && RowsCurrent(facts)) {
    DoorShowCursor();  // as a redraw leaves it
    return;
  }
  DoorHideCursor();
  const int column = platform::WhereX();
  const int row = platform::WhereY();
  const uint8_t attribute = platform::TextAttr();

  platform::Window(1, kStatusTopRow, platform::kScreenColumns, kStatusBottomRow);
  platform::SetTextAttr(kStatusAttribute);
  if (full) platform::ClrScr();
  if (DoorSession().StatusHelpShown) {
    DrawFunctionKeyHelp();
  } else {
    DrawCallerFacts();
  }

  NoteRowsDrawn(std::move(facts));

  platform::Window(1, 1, platform::kScreenColumns, kApplicationBottomRow);
  platform::GotoXY(column, row);
  platform::SetTextAttr(attribute);
  DoorShowCursor();
}

void DoorHideCursor() {
  ReadCursorShapeOnce();
  platform::BiosSetCursorShape(platform::kCursorShapeHidden);
}

void DoorShowCursor() {
  ReadCursorShapeOnce();
  platform::BiosSetCursorShape(State().CursorShape);
}
