// The caller's character set at the line, below the UART: the door speaks
// code page 437, a caller's terminal may speak UTF-8. Everything above the
// line (the ring, the screens, the dump) keeps its CP437 bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/line/line_layer.h"
#include "platform/pc/escape_sequence.h"
#include "platform/pc/keyboard.h"

namespace platform {

// The door's bytes as a UTF-8 terminal must get them: each byte as its
// glyph, except the control bytes a terminal acts on and the bytes of an
// escape sequence, which pass unchanged, and DEL, a rubout on the sysop's
// screen, which goes as backspace, blank, backspace (the code page's table
// of controls decides). 255 becomes U+00A0, so no byte of the output is
// ever a telnet IAC.
class Cp437ToUtf8 {
 public:
  void Encode(std::string_view cp437, std::string& utf8);

 private:
  EscapeScanner sequence_;
};

// The caller's UTF-8 as CP437 bytes: a character the code page lacks, the
// glyph of a control byte (01h-1Fh, 7Fh), and a broken or unfinished
// sequence, become '?'. ASCII and control bytes typed as such pass.
class Utf8ToCp437 {
 public:
  // Same pause that tells a lone Esc from a key's sequence.
  static constexpr uint64_t kUnfinishedDelayMs = kKeySequencePauseMs;  // the key decoder's pause

  void Decode(std::string_view utf8, uint64_t now_ms, std::string& cp437);
  // An unfinished sequence older than the delay is given up as '?'.
  void Flush(uint64_t now_ms, std::string& cp437);
  bool Pending() const { return needed_ > 0; }

 private:
  void Start(uint8_t byte, std::string& cp437);
  void Continue(uint8_t byte, std::string& cp437);

  char32_t code_point_ = 0;
  char32_t lowest_ = 0;  // an overlong form is below this
  int needed_ = 0;       // continuation bytes still to come
  uint64_t started_ms_ = 0;
};

// The layer as a line: wraps another line the way the telnet layer does.
class Utf8Line : public LineLayer {
 public:
  // already_read: bytes the caller sent before the layer took over (they
  // are decoded first).
  explicit Utf8Line(std::unique_ptr<LineBackend> inner, std::string_view already_read = {});

  size_t Read(uint8_t* bytes, size_t max) override;
  size_t Write(const uint8_t* bytes, size_t count) override;
  bool FlushPending() override { return PassOn(pending_); }
  // While a sequence is unfinished the wait must come back to give it up.
  bool PollsModem() const override { return decoder_.Pending() || inner().PollsModem(); }
  uint64_t PollIntervalNs() const override {
    return decoder_.Pending() ? Utf8ToCp437::kUnfinishedDelayMs * 1'000'000 : inner().PollIntervalNs();
  }

 private:
  Cp437ToUtf8 encoder_;
  Utf8ToCp437 decoder_;
  std::string decoded_;  // caller's bytes not yet taken by the UART
  std::string pending_;  // encoded bytes not yet taken by the line
};

// The auto: probe, run once before the door's first byte: a two-byte UTF-8
// character, then a cursor report request. A UTF-8 terminal moved one column,
// others two (or did not answer within the time). The probe is cleared.
struct CharsetProbe {
  bool utf8 = false;
  std::string other_input;  // what the caller typed meanwhile, the report taken out
};
inline constexpr uint64_t kCharsetProbeWaitMs = 500;
CharsetProbe ProbeCallersCharset(LineBackend& line);

// auto: probes the caller's terminal and gives the line with the layer for a
// UTF-8 terminal, without it otherwise (what the caller typed meanwhile is kept).
std::unique_ptr<LineBackend> OpenAutoCharsetLine(std::unique_ptr<LineBackend> inner);

// The column of a cursor position report (ESC [ row ; col R) in input, with
// the report taken out; 0 while none is complete.
int TakeCursorReportColumn(std::string& input);

}  // namespace platform
