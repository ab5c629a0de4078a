#include "doorlib/ansilocal.h"

#include "doorlib/output.h"
#include "doorlib/textwindow.h"

LocalAnsiState LocalAnsi;

namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kDelete = 127;
constexpr int kTabWidth = 8;

constexpr uint8_t kIntensityBit = 0x08;
constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kForegroundBits = 0x07;
constexpr uint8_t kBackgroundBits = 0x70;

// ANSI colour digit 0-7 (black, red, green, yellow, blue, magenta, cyan,
// white) to the PC colour number, whose order is blue-green-red.
constexpr uint8_t kAnsiToPcColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool IsDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

void ClearEscape() { LocalAnsi.EscapeLength = 0; }

void AppendEscape(uint8_t byte) {
  // Past the capacity parameter characters are dropped, never stored.
  if (LocalAnsi.EscapeLength < kEscapeBufferCapacity) {
    LocalAnsi.EscapeBuffer[LocalAnsi.EscapeLength++] = byte;
  }
}

// A target outside the window leaves the cursor where it is; the window
// compares whole numbers, so a large count never wraps back into it.
void MoveCursorBy(int columns, int rows) {
  TextWindow& window = LocalTextWindow();
  window.GotoXY(window.WhereX() + columns, window.WhereY() + rows);
}

// The parameters of a sequence, read from the front.
class ParameterReader {
 public:
  ParameterReader(const uint8_t* begin, const uint8_t* end) : next_(begin), end_(end) {}

  // Takes the leading digits as an unsigned 16-bit number; no digits give 0.
  uint16_t ParseNumber() {
    uint16_t value = 0;
    while (next_ != end_ && IsDigit(*next_)) {
      value = static_cast<uint16_t>(value * 10 + (*next_ - '0'));
      ++next_;
    }
    return value;
  }
  bool NextIs(uint8_t byte) const { return next_ != end_ && *next_ == byte; }
  bool NextIsDigit() const { return next_ != end_ && IsDigit(*next_); }
  bool TakeSemicolon() {
    if (!NextIs(';')) return false;
    ++next_;
    return true;
  }

 private:
  const uint8_t* next_;
  const uint8_t* end_;
};

uint8_t ApplyAttributeValue(uint8_t attribute, uint16_t value) {
  if (value == 0) return kLightGreyOnBlack;
  if (value == 1) return attribute | kIntensityBit;
  if (value == 5) return attribute | kBlinkBit;
  if (value >= 30 && value <= 37) {
    return static_cast<uint8_t>((attribute & ~kForegroundBits) | kAnsiToPcColor[value - 30]);
  }
  if (value >= 40 && value <= 47) {
    return static_cast<uint8_t>((attribute & ~kBackgroundBits) | (kAnsiToPcColor[value - 40] << 4));
  }
  return attribute;
}

void SetAttributes(ParameterReader& parameters) {
  TextWindow& window = LocalTextWindow();
  uint8_t attribute = ApplyAttributeValue(window.TextAttr(), parameters.ParseNumber());
  while (parameters.TakeSemicolon()) {
    attribute = ApplyAttributeValue(attribute, parameters.ParseNumber());
  }
  window.SetTextAttr(attribute);
}

void PlaceCursor(ParameterReader& parameters) {
  const int row = parameters.ParseNumber();
  if (!parameters.TakeSemicolon()) {
    LocalTextWindow().GotoXY(1, row);
  } else if (parameters.NextIsDigit()) {
    LocalTextWindow().GotoXY(parameters.ParseNumber(), row);
  }
  // "row;" with no column: nothing.
}

void ActOnParameterFinal(uint8_t final_byte) {
  const uint8_t* begin = LocalAnsi.EscapeBuffer.data() + 2;  // past ESC [
  ParameterReader parameters(begin, LocalAnsi.EscapeBuffer.data() + LocalAnsi.EscapeLength);
  switch (final_byte) {
    case 'A': MoveCursorBy(0, -parameters.ParseNumber()); break;
    case 'B': MoveCursorBy(0, parameters.ParseNumber()); break;
    case 'C': MoveCursorBy(parameters.ParseNumber(), 0); break;
    case 'D': MoveCursorBy(-parameters.ParseNumber(), 0); break;
    case 'H':
    case 'F': PlaceCursor(parameters); break;
    case 'J':
      if (parameters.ParseNumber() == 2) LocalTextWindow().ClrScr();
      break;
    case 'm': SetAttributes(parameters); break;
    default: break;  // swallowed, with its parameters
  }
}

void WriteTab() {
  TextWindow& window = LocalTextWindow();
  // At most one stop's worth: the wrap past the right edge lands on column 1, a stop.
  for (int written = 0; written < kTabWidth; ++written) {
    window.PutChar(' ');
    if ((window.WhereX() - 1) % kTabWidth == 0) break;
  }
}

void WriteBackspace() {
  TextWindow& window = LocalTextWindow();
  if (window.WhereX() == 1) return;
  window.PutChar(kBackspace);
  window.PutChar(' ');
  window.PutChar(kBackspace);
}

void PutTextByte(uint8_t byte) {
  switch (byte) {
    case kEsc: AppendEscape(kEsc); break;
    case 0: break;
    case kBackspace:
    case kDelete: WriteBackspace(); break;
    case kTab: WriteTab(); break;
    case kFormFeed: LocalTextWindow().ClrScr(); break;
    default: LocalTextWindow().PutChar(byte); break;
  }
}

void PutAfterEsc(uint8_t byte) {
  if (byte == '[') {
    AppendEscape(byte);
    return;
  }
  // The lone ESC shows as its glyph; a second ESC starts a sequence of its own.
  LocalTextWindow().PutChar(kEsc);
  if (byte != kEsc) {
    LocalTextWindow().PutChar(byte);
    ClearEscape();
  }
}

void PutAfterBracket(uint8_t byte) {
  if (IsDigit(byte)) {
    AppendEscape(byte);
    return;
  }
  TextWindow& window = LocalTextWindow();
  switch (byte) {
    case 'A': MoveCursorBy(0, -1); break;
    case 'B': MoveCursorBy(0, 1); break;
    case 'C': MoveCursorBy(1, 0); break;
    case 'D': MoveCursorBy(-1, 0); break;
    case 'H':
    case 'F': window.GotoXY(1, 1); break;
    case 'K': window.ClrEol(); break;
    case 's':
      LocalAnsi.SavedCursorY = static_cast<uint16_t>(window.WhereY());
      LocalAnsi.SavedCursorX = static_cast<uint16_t>(window.WhereX());
      break;
    case 'u': window.GotoXY(LocalAnsi.SavedCursorX, LocalAnsi.SavedCursorY); break;
    default: break;  // swallowed, ";" and "?" included
  }
  ClearEscape();
}

void PutInParameters(uint8_t byte) {
  if (IsDigit(byte) || byte == ';') {
    AppendEscape(byte);
    return;
  }
  ActOnParameterFinal(byte);
  ClearEscape();
}

}  // namespace

void LocalPutChar(uint8_t byte) {
  switch (LocalAnsi.EscapeLength) {
    case 0: PutTextByte(byte); break;
    case 1: PutAfterEsc(byte); break;
    case 2: PutAfterBracket(byte); break;
    default: PutInParameters(byte); break;
  }
}

void LocalWrite(std::string_view text) {
  for (char byte : text) LocalPutChar(static_cast<uint8_t>(byte));
}

void ResetLocalAnsi() { LocalAnsi = LocalAnsiState{}; }
