// A text window that keeps its own 80 x 23 cursor and attribute and records
// what was done to it, in order: glyphs as text (control bytes as <hh>),
// "@c,r" for a cursor move that landed, "[clear]" and "[eol]".
#pragma once
#include <cstdio>
#include <string>

#include "doorlib/textwindow.h"

class RecordingWindow final : public TextWindow {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 23;

  std::string trace;
  int x = 1, y = 1;
  uint8_t attribute = 7;

  void PutChar(uint8_t byte) override {
    if (byte >= 32 && byte < 127) {
      trace += static_cast<char>(byte);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", byte);
      trace += hex;
    }
    switch (byte) {
      case 7: break;
      case 8:
        if (x > 1) --x;
        break;
      case 10: LineFeed(); break;
      case 13: x = 1; break;
      default:
        if (++x > kColumns) {
          x = 1;
          LineFeed();
        }
    }
  }
  int WhereX() override { return x; }
  int WhereY() override { return y; }
  void GotoXY(int column, int row) override {
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
    x = column;
    y = row;
    trace.append("@").append(std::to_string(column)).append(",").append(std::to_string(row));
  }
  void ClrScr() override {
    x = y = 1;
    trace += "[clear]";
  }
  void ClrEol() override { trace += "[eol]"; }
  uint8_t TextAttr() override { return attribute; }
  void SetTextAttr(uint8_t value) override { attribute = value; }

 private:
  void LineFeed() {
    if (y < kRows) ++y;
  }
};
