// What the chat and shell tests share: a window that records what the local
// interpreter draws while it draws on the platform's screen, and a fixture
// with an application screen to save and compare.
#pragma once
#include <cstdio>
#include <string>

#include "doorlib/chatshell.h"
#include "doorlib/textwindow.h"
#include "doorlib_test.h"

namespace chatshell_test {

// The platform's window, recording what the interpreter draws on it: glyphs
// as text (control bytes as <hh>), a {hh} marker where the attribute of the
// drawn bytes changes, and [clear]; colour changes are counted.
class TeeWindow final : public TextWindow {
 public:
  explicit TeeWindow(TextWindow& screen) : screen_(screen) {}

  std::string trace;
  int colour_changes = 0;

  void PutChar(uint8_t byte) override {
    char text[8];
    if (screen_.TextAttr() != traced_attribute_) {
      traced_attribute_ = screen_.TextAttr();
      std::snprintf(text, sizeof text, "{%02X}", traced_attribute_);
      trace += text;
    }
    if (byte >= 32 && byte < 127) {
      trace += static_cast<char>(byte);
    } else {
      std::snprintf(text, sizeof text, "<%02X>", byte);
      trace += text;
    }
    screen_.PutChar(byte);
  }
  int WhereX() override { return screen_.WhereX(); }
  int WhereY() override { return screen_.WhereY(); }
  void GotoXY(int column, int row) override { screen_.GotoXY(column, row); }
  void ClrScr() override {
    trace += "[clear]";
    screen_.ClrScr();
  }
  void ClrEol() override { screen_.ClrEol(); }
  uint8_t TextAttr() override { return screen_.TextAttr(); }
  void SetTextAttr(uint8_t attribute) override {
    ++colour_changes;
    screen_.SetTextAttr(attribute);
  }
  void Forget() {
    trace.clear();
    colour_changes = 0;
    traced_attribute_ = screen_.TextAttr();
  }

 private:
  TextWindow& screen_;
  uint8_t traced_attribute_ = 0xFF;
};

class ChatShellTest : public DoorlibTest {
 protected:
  void SetUp() override {
    DoorlibTest::SetUp();
    UseApplicationWindow();
    platform::SetTextAttr(7);
    UseLocalTextWindow(&tee_);
  }

  static std::string Screen() {
    return std::string(reinterpret_cast<const char*>(platform::VideoMemory()), platform::kVideoBytes);
  }
  // Fills rows 1-23 with a pattern of characters and attributes, as a screen
  // the application drew; the cursor and colour as given.
  static void DrawApplicationScreen(int column, int row, uint8_t attribute) {
    uint8_t* video = platform::VideoMemory();
    for (int cell = 0; cell < platform::kScreenColumns * 23; ++cell) {
      video[cell * 2] = static_cast<uint8_t>('A' + cell % 26);
      video[cell * 2 + 1] = static_cast<uint8_t>(0x10 + cell % 7);
    }
    platform::GotoXY(column, row);
    platform::SetTextAttr(attribute);
  }
  // The screen expected after chat or the shell: rows 1-23 as before but for
  // columns 79-80 of row 23, which the clear blanked in the colour restored.
  static std::string RepaintedFrom(std::string before, uint8_t cleared_attribute) {
    for (int column = 79; column <= 80; ++column) {
      const std::size_t cell = std::size_t{22} * 160 + static_cast<std::size_t>(column - 1) * 2;
      before[cell] = ' ';
      before[cell + 1] = static_cast<char>(cleared_attribute);
    }
    return before.substr(0, 23 * 160);
  }

  TeeWindow tee_{LocalTextWindow()};
};

}  // namespace chatshell_test
