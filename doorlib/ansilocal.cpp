#include "doorlib/ansilocal.h"

#include <array>

#include "doorlib/textwindow.h"
#include "platform/pc/cp437.h"
#include "platform/pc/text_attribute.h"

LocalAnsiState LocalAnsi;

namespace {

constexpr uint8_t kEsc = 27;
constexpr uint8_t kBackspace = 8;
constexpr int kTabWidth = 8;

// ANSI colour digit 0-7 (black, red, green, yellow, blue, magenta, cyan,
// white) to the PC colour number: the same bit swap as the other way.
constexpr const std::array<int, 8>& kAnsiToPcColor = platform::kPcToAnsiColor;

bool IsDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

// Bytes of plain text the window shows as glyphs, from the code page's
// table of controls (which the caller's charset layer follows too).
constexpr std::array<bool, 256> kGlyphTable = [] {
  std::array<bool, 256> table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    table[byte] = platform::kCp437Controls[byte] == platform::Cp437Control::kGlyph;
  }
  return table;
}();

// ---------------------------------------------------------------- performer
// What a control or a finished sequence does on the text window.

// A target outside the window leaves the cursor where it is; the window
// compares whole numbers, so a large count never wraps back into it.
void MoveCursorBy(TextWindow& window, int columns, int rows) {
  window.GotoXY(window.WhereX() + columns, window.WhereY() + rows);
}

void WriteTab(TextWindow& window) {
  // At most one stop's worth: the wrap past the right edge lands on column 1, a stop.
  for (int written = 0; written < kTabWidth; ++written) {
    window.PutChar(' ');
    if ((window.WhereX() - 1) % kTabWidth == 0) break;
  }
}

void WriteBackspace(TextWindow& window) {
  if (window.WhereX() == 1) return;
  window.PutChar(kBackspace);
  window.PutChar(' ');
  window.PutChar(kBackspace);
}

// A byte of plain text that is not ESC.
void PerformTextByte(TextWindow& window, uint8_t byte) {
  using platform::Cp437Control;
  switch (platform::kCp437Controls[byte]) {
    case Cp437Control::kNothing: break;
    case Cp437Control::kBackspace:
    case Cp437Control::kRubout: WriteBackspace(window); break;
    case Cp437Control::kTab: WriteTab(window); break;
    case Cp437Control::kFormFeed: window.ClrScr(); break;
    default: window.PutChar(byte); break;  // bell, line feed and CR the window carries out
  }
}

// ESC [ and a letter, no parameters.
void PerformBareFinal(TextWindow& window, uint8_t final_byte) {
  switch (final_byte) {
    case 'A': MoveCursorBy(window, 0, -1); break;
    case 'B': MoveCursorBy(window, 0, 1); break;
    case 'C': MoveCursorBy(window, 1, 0); break;
    case 'D': MoveCursorBy(window, -1, 0); break;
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
}

uint8_t ApplyAttributeValue(uint8_t attribute, uint16_t value) {
  if (value == 0) return platform::kLightGreyOnBlack;
  if (value == 1) return attribute | platform::kIntensityBit;
  if (value == 5) return attribute | platform::kBlinkBit;
  if (value >= 30 && value <= 37) {
    return static_cast<uint8_t>((attribute & ~platform::kColourBits) | kAnsiToPcColor[value - 30]);
  }
  if (value >= 40 && value <= 47) {
    return static_cast<uint8_t>((attribute & ~platform::kBackgroundBits) |
                                (kAnsiToPcColor[value - 40] << platform::kBackgroundShift));
  }
  return attribute;
}

// Every parameter in order; an empty one counts as 0.
void SetAttributes(TextWindow& window, const LocalAnsiState& sequence) {
  uint8_t attribute = window.TextAttr();
  for (std::size_t i = 0; i < sequence.ParameterCount; ++i) {
    attribute = ApplyAttributeValue(attribute, sequence.Parameters[i]);
  }
  window.SetTextAttr(attribute);
}

void PlaceCursor(TextWindow& window, const LocalAnsiState& sequence) {
  const int row = sequence.Parameters[0];
  if (sequence.ParameterCount == 1) {
    window.GotoXY(1, row);
  } else if (sequence.SecondParameterHasDigits) {
    window.GotoXY(sequence.Parameters[1], row);
  }
  // "row;" with no column: nothing.
}

// ESC [, parameters (the first always has a digit) and a final byte.
void PerformParameterFinal(TextWindow& window, uint8_t final_byte, const LocalAnsiState& sequence) {
  const int count = sequence.Parameters[0];
  switch (final_byte) {
    case 'A': MoveCursorBy(window, 0, -count); break;
    case 'B': MoveCursorBy(window, 0, count); break;
    case 'C': MoveCursorBy(window, count, 0); break;
    case 'D': MoveCursorBy(window, -count, 0); break;
    case 'H':
    case 'F': PlaceCursor(window, sequence); break;
    case 'J':
      if (count == 2) window.ClrScr();
      break;
    case 'm': SetAttributes(window, sequence); break;
    default: break;  // swallowed, with its parameters
  }
}

// ------------------------------------------------------------------- parser
// Tells text from sequences byte by byte and collects the parameters.

void EndSequence() {
  LocalAnsi.State = AnsiParserState::Text;
  LocalAnsi.EscapeLength = 0;
}

// The value with one more decimal digit, held at the maximum once it gets there.
unsigned SaturatingAppend(unsigned value, uint8_t digit) {
  const unsigned grown = value * 10u + (digit - '0');
  return grown > kMaxAnsiParameterValue ? kMaxAnsiParameterValue : grown;
}

using BytePointer = const uint8_t*;

// Plain text: a run of glyphs in one call, or one control byte, or the ESC
// that starts a sequence.
BytePointer ParseText(TextWindow& window, BytePointer next, BytePointer end) {
  if (kGlyphTable[*next]) {
    BytePointer run_end = next + 1;
    while (run_end != end && kGlyphTable[*run_end]) ++run_end;
    window.PutGlyphs(std::string_view(reinterpret_cast<const char*>(next), static_cast<std::size_t>(run_end - next)));
    return run_end;
  }
  if (*next == kEsc) {
    LocalAnsi.State = AnsiParserState::Escape;
    LocalAnsi.EscapeLength = 1;
  } else {
    PerformTextByte(window, *next);
  }
  return next + 1;
}

void ParseAfterEscape(TextWindow& window, uint8_t byte) {
  if (byte == '[') {
    LocalAnsi.State = AnsiParserState::Bracket;
    LocalAnsi.EscapeLength = 2;
    return;
  }
  // The lone ESC shows as its glyph; a second ESC starts a sequence of its own.
  window.PutChar(kEsc);
  if (byte != kEsc) {
    window.PutChar(byte);
    EndSequence();
  }
}

void ParseAfterBracket(TextWindow& window, uint8_t byte) {
  if (IsDigit(byte)) {
    LocalAnsi.State = AnsiParserState::Parameters;
    LocalAnsi.EscapeLength = 3;
    LocalAnsi.Parameters[0] = static_cast<uint16_t>(byte - '0');
    LocalAnsi.ParameterCount = 1;
    LocalAnsi.SecondParameterHasDigits = false;
    return;
  }
  PerformBareFinal(window, byte);
  EndSequence();
}

// Digits and ";" up to the final byte, which ends the sequence, or to the
// end of the text, where the sequence waits for the next write.
BytePointer ParseParameters(TextWindow& window, BytePointer next, BytePointer end) {
  LocalAnsiState& sequence = LocalAnsi;
  std::size_t length = sequence.EscapeLength;
  std::size_t count = sequence.ParameterCount;
  unsigned value = sequence.Parameters[count - 1];
  for (; next != end; ++next) {
    const uint8_t byte = *next;
    if (IsDigit(byte)) {
      if (length == kEscapeBufferCapacity) continue;  // past the capacity: dropped
      ++length;
      value = SaturatingAppend(value, byte);
      if (count == 2) sequence.SecondParameterHasDigits = true;
    } else if (byte == ';') {
      if (length == kEscapeBufferCapacity) continue;
      ++length;
      // Cannot overflow: each ";" takes one of the kept characters.
      sequence.Parameters[count - 1] = static_cast<uint16_t>(value);
      ++count;
      value = 0;
    } else {
      break;
    }
  }
  sequence.Parameters[count - 1] = static_cast<uint16_t>(value);
  sequence.ParameterCount = count;
  sequence.EscapeLength = length;
  if (next == end) return next;
  PerformParameterFinal(window, *next, sequence);
  EndSequence();
  return next + 1;
}

}  // namespace

void LocalPutChar(uint8_t byte) { LocalWrite(std::string_view(reinterpret_cast<const char*>(&byte), 1)); }

void LocalWrite(std::string_view text) {
  TextWindow& window = LocalTextWindow();
  BytePointer next = reinterpret_cast<BytePointer>(text.data());
  const BytePointer end = next + text.size();
  while (next != end) {
    switch (LocalAnsi.State) {
      case AnsiParserState::Text: next = ParseText(window, next, end); break;
      case AnsiParserState::Escape: ParseAfterEscape(window, *next++); break;
      case AnsiParserState::Bracket: ParseAfterBracket(window, *next++); break;
      case AnsiParserState::Parameters: next = ParseParameters(window, next, end); break;
    }
  }
}

void ResetLocalAnsi() { LocalAnsi = LocalAnsiState{}; }
