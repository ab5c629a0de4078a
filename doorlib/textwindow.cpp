#include "doorlib/textwindow.h"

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

struct TextWindowSelection {
  VideoTextWindow video;
  TextWindow* current = &video;
};
TextWindowSelection selection;

}  // namespace

TextWindow& LocalTextWindow() { return *selection.current; }

void UseLocalTextWindow(TextWindow* window) { selection.current = window != nullptr ? window : &selection.video; }
