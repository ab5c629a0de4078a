// The performer that carries out the parser's findings on the local text window.
#include "doorlib/ansilocal.h"

#include <array>

#include "doorlib/ansilocal_state.h"
#include "doorlib/bound_state.h"
#include "doorlib/textwindow.h"
#include "platform/pc/cp437.h"
#include "platform/pc/escape_sequence.h"
#include "platform/pc/text_attribute.h"

namespace {

constexpr uint8_t kBackspace = 8;
constexpr int kTabWidth = 8;

// ANSI colour digit 0-7 (black, red, green, yellow, blue, magenta, cyan,
// white) to the PC colour number: the same bit swap as the other way.
constexpr const std::array<int, 8>& kAnsiToPcColour = platform::kPcToAnsiColour;

uint8_t ApplyAttributeValue(uint8_t attribute, uint16_t value) {
  if (value == 0) return platform::kLightGreyOnBlack;
  if (value == 1) return attribute | platform::kIntensityBit;
  if (value == 5) return attribute | platform::kBlinkBit;
  if (value >= 30 && value <= 37) {
    return static_cast<uint8_t>((attribute & ~platform::kColourBits) | kAnsiToPcColour[value - 30]);
  }
  if (value >= 40 && value <= 47) {
    return static_cast<uint8_t>((attribute & ~platform::kBackgroundBits) |
                                (kAnsiToPcColour[value - 40] << platform::kBackgroundShift));
  }
  return attribute;
}

// Carries out on a text window what the parser finds; the one place that
// knows what a control or a sequence does.
// Made for each write, on the window in use and the cursor the
// interpreter's state keeps saved between writes.
class WindowPerformer final : public AnsiPerformer {
 public:
  WindowPerformer(TextWindow& window, SavedCursor& saved) : window_(&window), saved_(&saved) {}

  void Print(std::string_view glyphs) override { window_->PutGlyphs(glyphs); }

  void Execute(uint8_t control) override {
    using platform::Cp437Control;
    switch (platform::kCp437Controls[control]) {
      case Cp437Control::kNothing: break;
      case Cp437Control::kBackspace:
      case Cp437Control::kRubout: Rubout(); break;
      case Cp437Control::kTab: Tab(); break;
      case Cp437Control::kFormFeed: window_->ClrScr(); break;
      default: window_->PutChar(control); break;  // bell, line feed and CR the window carries out
    }
  }

  // Without parameters A-D move by one and H, F go home; K, s and u act only
  // without them, J and m only with them.
  void CsiDispatch(const CsiParameters& parameters, uint8_t final_byte) override {
    const int count = parameters.Empty() ? 1 : parameters[0];
    switch (final_byte) {
      case 'A': MoveCursorBy(0, -count); break;
      case 'B': MoveCursorBy(0, count); break;
      case 'C': MoveCursorBy(count, 0); break;
      case 'D': MoveCursorBy(-count, 0); break;
      case 'H':
      case 'F': PlaceCursor(parameters); break;
      case 'J':
        if (!parameters.Empty() && parameters[0] == 2) window_->ClrScr();
        break;
      case 'K':
        if (parameters.Empty()) window_->ClrEol();
        break;
      case 's':
        if (parameters.Empty())
          *saved_ = {static_cast<uint16_t>(window_->WhereX()), static_cast<uint16_t>(window_->WhereY())};
        break;
      case 'u':
        if (parameters.Empty()) window_->GotoXY(saved_->x, saved_->y);
        break;
      case 'm':
        if (!parameters.Empty()) SetAttributes(parameters);
        break;
      default: break;  // swallowed, with its parameters
    }
  }

  // The lone ESC shows as its glyph, and the byte after it as its own (a
  // tab or form feed is shown, not carried out), unless that byte is the ESC
  // of the next sequence.
  void EscDispatch(uint8_t byte) override {
    window_->PutChar(platform::kEsc);
    if (byte != platform::kEsc) window_->PutChar(byte);
  }

 private:
  // A target outside the window leaves the cursor where it is; the window
  // compares whole numbers, so a large count never wraps back into it.
  void MoveCursorBy(int columns, int rows) { window_->GotoXY(window_->WhereX() + columns, window_->WhereY() + rows); }

  // No parameter: the top left corner; a row alone: its column 1. A row and
  // an empty column reads column 0, outside the window: the cursor stays.
  void PlaceCursor(const CsiParameters& parameters) {
    window_->GotoXY(parameters.Count() >= 2 ? parameters[1] : 1, parameters.Empty() ? 1 : parameters[0]);
  }

  // Every parameter in order; an empty one counts as 0.
  void SetAttributes(const CsiParameters& parameters) {
    uint8_t attribute = window_->TextAttr();
    for (std::size_t i = 0; i < parameters.Count(); ++i) attribute = ApplyAttributeValue(attribute, parameters[i]);
    window_->SetTextAttr(attribute);
  }

  void Tab() {
    // At most one stop's worth: the wrap past the right edge lands on column 1, a stop.
    for (int written = 0; written < kTabWidth; ++written) {
      window_->PutChar(' ');
      if ((window_->WhereX() - 1) % kTabWidth == 0) break;
    }
  }

  // The cell left of the cursor blanked, the cursor on it.
  void Rubout() {
    if (window_->WhereX() == 1) return;
    window_->PutChar(kBackspace);
    window_->PutChar(' ');
    window_->PutChar(kBackspace);
  }

  TextWindow* window_;
  SavedCursor* saved_;
};

LocalAnsiState& State() { return LibraryState<LocalAnsiState>(); }

}  // namespace

void LocalPutChar(uint8_t byte) { LocalWrite(std::string_view(reinterpret_cast<const char*>(&byte), 1)); }

// The parser's steps and the performer's calls in one body, so the split
// costs nothing per sequence; the throughput benchmark holds it to that.
[[gnu::flatten]] void LocalWrite(std::string_view text) {
  LocalAnsiState& state = State();
  WindowPerformer performer(LocalTextWindow(), state.saved);
  state.parser.Advance(performer, text);
}
