// The text window the local interpreter draws on: the video window, or a test's.
#include "doorlib/textwindow.h"

#include "doorlib/bound_state.h"
#include "doorlib/textwindow_state.h"
#include "platform/pc/video.h"

namespace {

class VideoTextWindow final : public TextWindow {
 public:
  void PutChar(uint8_t byte) override { platform::WriteChar(byte); }
  void PutGlyphs(std::string_view glyphs) override { platform::WriteGlyphs(glyphs); }
  int WhereX() override { return platform::WhereX(); }
  int WhereY() override { return platform::WhereY(); }
  void GotoXY(int column, int row) override { platform::GotoXY(column, row); }
  void ClrScr() override { platform::ClrScr(); }
  void ClrEol() override { platform::ClrEol(); }
  uint8_t TextAttr() override { return platform::TextAttr(); }
  void SetTextAttr(uint8_t attribute) override { platform::SetTextAttr(attribute); }
};

// Per process, not in the library's state: it holds nothing of its own (every
// call goes to the platform's window), so every DoorLibrary may share it.
VideoTextWindow video_window;

TextWindowState& State() { return LibraryState<TextWindowState>(); }

}  // namespace

TextWindow& LocalTextWindow() {
  TextWindow* current = State().current;
  return current != nullptr ? *current : video_window;
}

void UseLocalTextWindow(TextWindow* window) { State().current = window; }
