// The screen services the local ANSI interpreter draws with: a text window
// with a cursor and a current attribute. The platform's video window is the
// one in use unless a test installs a recording window of its own.
#pragma once
#include <cstdint>
#include <string_view>

class TextWindow {
 public:
  virtual ~TextWindow() = default;
  // One byte at the cursor in the current attribute: 7 bell, 8 one column
  // left (not past column 1), 10 line feed, 13 carriage return, any other
  // byte its glyph; wraps past the right edge and scrolls at the bottom.
  virtual void PutChar(uint8_t byte) = 0;
  // A run of bytes shown as glyphs, none of them 7, 8, 10 or 13: the same as
  // PutChar for each, which a window may do in one go.
  virtual void PutGlyphs(std::string_view glyphs) {
    for (char glyph : glyphs) PutChar(static_cast<uint8_t>(glyph));
  }
  virtual int WhereX() = 0;
  virtual int WhereY() = 0;
  virtual void GotoXY(int column, int row) = 0;  // a position outside the window is ignored
  virtual void ClrScr() = 0;                     // cursor to the top left corner
  virtual void ClrEol() = 0;                     // the cursor stays
  virtual uint8_t TextAttr() = 0;
  virtual void SetTextAttr(uint8_t attribute) = 0;
};

// The window the interpreter and the colour operations use now.
TextWindow& LocalTextWindow();
// nullptr goes back to the platform's video window.
void UseLocalTextWindow(TextWindow* window);
