// The local ANSI interpreter fed the caller's output in pieces, as the door
// writes it: the cursor stays inside the application window, the two status
// rows below it are never written, and any split of the bytes leaves the
// screen, cursor, colour and parser state of the bytes fed one at a time.
#include <array>
#include <cstring>

#include "doorlib/ansilocal.h"
#include "doorlib/ansilocal_state.h"
#include "doorlib/bound_state.h"
#include "doorlib/textwindow.h"
#include "fuzz_library.h"
#include "fuzz_support.h"
#include "platform/pc/text_attribute.h"

namespace {

constexpr int kApplicationRows = 23;
constexpr size_t kStatusOffset = kApplicationRows * platform::kScreenColumns * 2;

struct Outcome {
  std::array<uint8_t, platform::kVideoBytes> video{};
  int column = 0, row = 0;
  uint8_t attribute = 0;
  AnsiParserState state = AnsiParserState::kText;
  size_t escape_length = 0;
  CsiParameters parameters;
  SavedCursor saved;
  bool operator==(const Outcome&) const = default;
};

void StartScreen() {
  fuzz::ResetVirtualPc();
  fuzz::FreshDoorLibrary();
  UseLocalTextWindow(nullptr);
  // The status rows hold a pattern the interpreter must leave alone.
  uint8_t* video = platform::VideoMemory();
  for (size_t i = kStatusOffset; i < platform::kVideoBytes; ++i) video[i] = static_cast<uint8_t>(0xA5 ^ i);
  platform::Window(1, 1, platform::kScreenColumns, kApplicationRows);
  platform::SetTextAttr(platform::kLightGreyOnBlack);
}

void CheckCursorAndStatusRows() {
  FUZZ_CHECK(platform::WhereX() >= 1 && platform::WhereX() <= platform::kScreenColumns);
  FUZZ_CHECK(platform::WhereY() >= 1 && platform::WhereY() <= kApplicationRows);
  const uint8_t* video = platform::VideoMemory();
  for (size_t i = kStatusOffset; i < platform::kVideoBytes; ++i) FUZZ_CHECK(video[i] == static_cast<uint8_t>(0xA5 ^ i));
}

Outcome Capture() {
  Outcome outcome;
  std::memcpy(outcome.video.data(), platform::VideoMemory(), platform::kVideoBytes);
  outcome.column = platform::WhereX();
  outcome.row = platform::WhereY();
  outcome.attribute = platform::TextAttr();
  const LocalAnsiState& interpreter = LibraryState<LocalAnsiState>();
  outcome.state = interpreter.parser.State();
  outcome.escape_length = interpreter.parser.EscapeLength();
  outcome.parameters = interpreter.parser.Parameters();
  outcome.saved = interpreter.saved;
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  StartScreen();
  for (size_t at = 0; at < size;) {
    const size_t length = 1 + data[at] % 16;
    LocalWrite(bytes.substr(at, length));
    CheckCursorAndStatusRows();
    at += length;
  }
  const Outcome chunked = Capture();

  StartScreen();
  for (const uint8_t byte : bytes) {
    LocalPutChar(byte);
    CheckCursorAndStatusRows();
  }
  FUZZ_CHECK(Capture() == chunked);
  return 0;
}
