// The text screen: video memory, the BIOS data area and the console text
// window that draws into them.
#include "platform/pc/video.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/pc/clock.h"
#include "platform/pc/cp437.h"
#include "platform/pc/machine_state.h"
#include "platform/pc/text_attribute.h"
#include "platform/pc/video_state.h"

namespace platform {
namespace {

constexpr uint8_t kColourTextMode = 3;
constexpr uint8_t kMonoTextMode = 7;
constexpr uint16_t kStartCursorShape = 0x0607;
constexpr uint8_t kBlank = ' ';

constexpr uint8_t kTextModeControl = 0x29;  // 80 columns, video on, blink on

void PutWord(std::array<uint8_t, kVideoSegmentBytes>& area, uint16_t offset, uint16_t value) {
  area[offset] = static_cast<uint8_t>(value & 0xFF);
  area[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void SetUp(VideoState& s, uint8_t mode) {
  s.mode = mode;
  s.text.fill(0);
  for (int i = 0; i < kVideoBytes; i += 2) {
    s.text[i] = kBlank;
    s.text[i + 1] = kLightGreyOnBlack;
  }
  s.bios.fill(0);
  s.bios[kBdaVideoMode] = mode;
  PutWord(s.bios, kBdaScreenColumns, kScreenColumns);
  PutWord(s.bios, kBdaCrtcBase, mode == kMonoTextMode ? 0x3B4 : 0x3D4);
  s.bios[kBdaModeControl] = kTextModeControl;
  s.window = ScreenRect{};
  s.cursor_column = s.cursor_row = 1;
  s.attribute = kLightGreyOnBlack;
  s.cursor_shape = kStartCursorShape;
  s.snow_check = mode != kMonoTextMode;
  s.whole_screen_cleared = false;
  s.bells = 0;
}

uint8_t ModeFromEnvironment() {
  const char* video = std::getenv("DOOR_VIDEO");
  return video != nullptr && std::string_view(video) == "mono" ? kMonoTextMode : kColourTextMode;
}

VideoState& State() { return MachineState<VideoState>(); }

uint8_t* Cell(int column, int row) {
  return &State().text[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1)) * 2];
}

void FillRow(int row, int left, int right, uint8_t attribute) {
  uint8_t* cell = Cell(left, row);
  for (int column = left; column <= right; ++column, cell += 2) {
    cell[0] = kBlank;
    cell[1] = attribute;
  }
}

void ScrollWindowUp() {
  VideoState& s = State();
  const std::size_t width_bytes = static_cast<std::size_t>(s.window.right - s.window.left + 1) * 2;
  for (int row = s.window.top; row < s.window.bottom; ++row) {
    std::memmove(Cell(s.window.left, row), Cell(s.window.left, row + 1), width_bytes);
  }
  FillRow(s.window.bottom, s.window.left, s.window.right, s.attribute);
}

void LineFeed() {
  VideoState& s = State();
  if (s.cursor_row < s.window.bottom) {
    ++s.cursor_row;
  } else {
    ScrollWindowUp();
  }
}

void PutGlyph(uint8_t byte) {
  VideoState& s = State();
  uint8_t* cell = Cell(s.cursor_column, s.cursor_row);
  cell[0] = byte;
  cell[1] = s.attribute;
  if (s.cursor_column < s.window.right) {
    ++s.cursor_column;
  } else {
    s.cursor_column = s.window.left;
    LineFeed();
  }
}

bool IsWholeScreen(const ScreenRect& r) {
  return r.left == 1 && r.top == 1 && r.right == kScreenColumns && r.bottom == kScreenRows;
}

}  // namespace

uint8_t* VideoMemory() { return State().text.data(); }

uint8_t* RealModePointer(uint16_t segment, uint16_t offset) {
  VideoState& s = State();
  const uint16_t text_segment = s.mode == kMonoTextMode ? kMonoTextSegment : kColourTextSegment;
  if (segment == text_segment) return &s.text[offset];
  if (segment == kBiosDataSegment) {
    PutWord(s.bios, kBdaTickCount, BiosTickCount());
    return &s.bios[offset];
  }
  return &s.scratch[offset];
}

uint8_t VideoMode() { return State().mode; }

void Window(int left, int top, int right, int bottom) {
  // As DOS text windows behave: an impossible window is ignored, a new one homes the cursor.
  if (left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows || left > right || top > bottom) {
    return;
  }
  VideoState& s = State();
  s.window = ScreenRect{left, top, right, bottom};
  s.cursor_column = left;
  s.cursor_row = top;
}

void ClrScr() {
  VideoState& s = State();
  for (int row = s.window.top; row <= s.window.bottom; ++row) {
    FillRow(row, s.window.left, s.window.right, s.attribute);
  }
  s.cursor_column = s.window.left;
  s.cursor_row = s.window.top;
  if (IsWholeScreen(s.window)) s.whole_screen_cleared = true;
}

void ClrEol() {
  VideoState& s = State();
  FillRow(s.cursor_row, s.cursor_column, s.window.right, s.attribute);
}

void GotoXY(int column, int row) {
  VideoState& s = State();
  const int width = s.window.right - s.window.left + 1;
  const int height = s.window.bottom - s.window.top + 1;
  if (column < 1 || row < 1 || column > width || row > height) return;
  s.cursor_column = s.window.left + column - 1;
  s.cursor_row = s.window.top + row - 1;
}

int WhereX() { return State().cursor_column - State().window.left + 1; }
int WhereY() { return State().cursor_row - State().window.top + 1; }

uint8_t TextAttr() { return State().attribute; }
void SetTextAttr(uint8_t attribute) { State().attribute = attribute; }

void WriteChar(uint8_t byte) {
  VideoState& s = State();
  // The window carries out bell, backspace, line feed and CR; every other
  // byte, the rest of the control range too, is drawn as its glyph.
  const Cp437Control control = kCp437Controls[byte];
  if (control == Cp437Control::kBell) {
    Bell();
    return;
  }
  if (!s.whole_screen_cleared && s.echo != nullptr) s.echo(byte);
  switch (control) {
    case Cp437Control::kBackspace:
      if (s.cursor_column > s.window.left) --s.cursor_column;
      break;
    case Cp437Control::kLineFeed: LineFeed(); break;
    case Cp437Control::kCarriageReturn: s.cursor_column = s.window.left; break;
    default: PutGlyph(byte); break;
  }
}

void WriteText(std::string_view bytes) {
  for (char c : bytes) WriteChar(static_cast<uint8_t>(c));
}

void WriteGlyphs(std::string_view glyphs) {
  VideoState& s = State();
  if (!s.whole_screen_cleared && s.echo != nullptr) {
    WriteText(glyphs);  // the console follows byte by byte until the first whole clear
    return;
  }
  const auto* next = reinterpret_cast<const uint8_t*>(glyphs.data());
  std::size_t left = glyphs.size();
  while (left > 0) {
    const auto room = static_cast<std::size_t>(std::max(1, s.window.right - s.cursor_column + 1));
    const std::size_t count = std::min(room, left);
    uint8_t* cell = Cell(s.cursor_column, s.cursor_row);
    for (std::size_t i = 0; i < count; ++i) {
      cell[2 * i] = next[i];
      cell[2 * i + 1] = s.attribute;
    }
    next += count;
    left -= count;
    if (count < room) {
      s.cursor_column += static_cast<int>(count);
    } else {
      s.cursor_column = s.window.left;
      LineFeed();
    }
  }
}

void WriteTextLn(std::string_view bytes) {
  WriteText(bytes);
  WriteChar(13);
  WriteChar(10);
}

void Bell() {
  VideoState& s = State();
  ++s.bells;
  if (!s.whole_screen_cleared && s.echo != nullptr) s.echo(7);
}

uint16_t BiosGetCursorShape() { return State().cursor_shape; }
void BiosSetCursorShape(uint16_t shape) { State().cursor_shape = shape; }

bool SnowCheck() { return State().snow_check; }
void SetSnowCheck(bool on) { State().snow_check = on; }

void SetScreenEcho(ScreenEchoSink sink) { State().echo = sink; }
bool WholeScreenCleared() { return State().whole_screen_cleared; }
uint32_t BellsRung() { return State().bells; }
ScreenPosition CursorOnScreen() { return {State().cursor_column, State().cursor_row}; }

VideoState::VideoState() { SetUp(*this, ModeFromEnvironment()); }

void VideoState::StartInMode(uint8_t mode) { SetUp(*this, mode); }

}  // namespace platform
