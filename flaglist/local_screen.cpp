// flaglist's drawing on the PC's screen: colours, keystrokes and log lines as glyphs.
#include "flaglist/local_screen.h"

#include "platform/pc/cp437.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/video.h"

namespace {

// The bytes the text window acts on instead of drawing them.
bool WindowActsOn(uint8_t byte) {
  using platform::Cp437Control;
  switch (platform::kCp437Controls[byte]) {
    case Cp437Control::kBell:
    case Cp437Control::kBackspace:
    case Cp437Control::kLineFeed:
    case Cp437Control::kCarriageReturn: return true;
    default: return false;
  }
}

// Puts the byte's glyph straight into video memory at the cursor and moves
// the cursor on as the window does after a glyph: wrapping after the last
// column, scrolling at the bottom. flaglist's window is the whole screen.
void PutGlyphDirect(uint8_t byte) {
  const platform::ScreenPosition at = platform::CursorOnScreen();
  uint8_t* cell = platform::VideoMemory() + (at.row - 1) * platform::kScreenColumns * 2 + (at.column - 1) * 2;
  cell[0] = byte;
  cell[1] = platform::TextAttr();
  if (at.column < platform::kScreenColumns) {
    platform::GotoXY(platform::WhereX() + 1, platform::WhereY());
  } else {
    platform::WriteChar(13);
    platform::WriteChar(10);
  }
}

}  // namespace

void SetForeground(platform::PcColour colour) {
  platform::SetTextAttr(platform::WithForeground(platform::TextAttr(), colour));
}

void WriteInColour(std::string_view text, platform::PcColour colour) {
  SetForeground(colour);
  platform::WriteText(text);
}

uint8_t WaitForKeystroke() {
  const uint8_t key = platform::ReadKey();
  if (key == 0) platform::ReadKey();
  return key;
}

void ShowLogLine(std::string_view line) {
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<uint8_t>(line[i]);
    if (!WindowActsOn(byte)) continue;
    platform::WriteText(line.substr(plain_from, i - plain_from));
    PutGlyphDirect(byte);
    plain_from = i + 1;
  }
  platform::WriteTextLn(line.substr(plain_from));
}
