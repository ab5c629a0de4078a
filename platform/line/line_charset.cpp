// The UTF-8 line layer both ways, and the probe that tells a caller's character set.
#include "platform/line/line_charset.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/pc/clock.h"
#include "platform/pc/cp437.h"

namespace platform {

namespace {

constexpr char kUnknown = '?';

// A rubout as a terminal carries it out: back, blank, back.
constexpr std::string_view kRubout = "\b \b";

// What a UTF-8 terminal gets for a byte: its glyph; the control bytes it
// acts on as they are; DEL, which it would ignore, as the rubout the
// sysop's screen carries out.
std::string TerminalFormOf(uint8_t byte) {
  switch (kCp437Controls[byte]) {
    case Cp437Control::kGlyph: {
      std::string utf8;
      AppendCp437AsUtf8(utf8, byte);
      return utf8;
    }
    case Cp437Control::kRubout: return std::string(kRubout);
    default: return std::string(1, static_cast<char>(byte));
  }
}

struct Utf8Glyph {
  std::array<char, 3> bytes{};  // three bytes at most: a glyph of the BMP, or the rubout
  uint8_t size = 0;
};

// Built once: a listing page is mostly looked up here.
const std::array<Utf8Glyph, 256>& GlyphTable() {
  static const std::array<Utf8Glyph, 256> table = [] {
    std::array<Utf8Glyph, 256> built{};
    for (int byte = 0; byte < 256; ++byte) {
      const std::string utf8 = TerminalFormOf(static_cast<uint8_t>(byte));
      std::copy(utf8.begin(), utf8.end(), built[byte].bytes.begin());
      built[byte].size = static_cast<uint8_t>(utf8.size());
    }
    return built;
  }();
  return table;
}

}  // namespace

void Cp437ToUtf8::Encode(std::string_view cp437, std::string& utf8) {
  const auto& glyphs = GlyphTable();
  utf8.reserve(utf8.size() + cp437.size() * 3);
  for (const char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    // Inside an escape sequence every byte that belongs to it passes; a byte
    // that cannot belong to it ends it and is drawn as usual.
    if (sequence_.Scanning()) {
      if (sequence_.Take(byte) != SequenceStep::kForeign) {
        utf8 += c;
        continue;
      }
      sequence_.Stop();
    }
    if (byte == kEsc) sequence_.Start();
    const Utf8Glyph& glyph = glyphs[byte];
    utf8.append(glyph.bytes.data(), glyph.size);
  }
}

void Utf8ToCp437::Decode(std::string_view utf8, uint64_t now_ms, std::string& cp437) {
  for (const char c : utf8) {
    const auto byte = static_cast<uint8_t>(c);
    if (needed_ > 0) {
      Continue(byte, cp437);
    } else {
      Start(byte, cp437);
      started_ms_ = now_ms;
    }
  }
}

void Utf8ToCp437::Flush(uint64_t now_ms, std::string& cp437) {
  if (needed_ == 0 || now_ms - started_ms_ < kUnfinishedDelayMs) return;
  needed_ = 0;
  cp437 += kUnknown;
}

void Utf8ToCp437::Start(uint8_t byte, std::string& cp437) {
  if (byte < 0x80) {
    cp437 += static_cast<char>(byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    code_point_ = byte & 0x1F;
    needed_ = 1;
    lowest_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    code_point_ = byte & 0x0F;
    needed_ = 2;
    lowest_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    code_point_ = byte & 0x07;
    needed_ = 3;
    lowest_ = 0x10000;
  } else {  // a stray continuation byte, or a byte UTF-8 never uses
    cp437 += kUnknown;
  }
}

void Utf8ToCp437::Continue(uint8_t byte, std::string& cp437) {
  if ((byte & 0xC0) != 0x80) {
    // The sequence is broken: give it up and read this byte afresh.
    needed_ = 0;
    cp437 += kUnknown;
    Start(byte, cp437);
    return;
  }
  code_point_ = (code_point_ << 6) | (byte & 0x3F);
  if (--needed_ > 0) return;
  const bool valid =
      code_point_ >= lowest_ && code_point_ <= 0x10FFFF && !(code_point_ >= 0xD800 && code_point_ <= 0xDFFF);
  const auto mapped = valid ? Cp437FromUnicode(code_point_) : std::nullopt;
  // The glyph of a control byte (an arrow for ESC, a note for CR) is text,
  // never the control: that arrives only as the key that sends it.
  cp437 += mapped && Cp437PrintableOnInput(*mapped) ? static_cast<char>(*mapped) : kUnknown;
}

Utf8Line::Utf8Line(std::unique_ptr<LineBackend> inner, std::string_view already_read) : LineLayer(std::move(inner)) {
  decoder_.Decode(already_read, MonotonicMs(), decoded_);
}

size_t Utf8Line::Read(uint8_t* bytes, size_t max) {
  if (decoded_.empty()) {
    // One UTF-8 character is at most 4 bytes for 1 CP437 byte, and usually
    // 1 for 1: read no more than the UART can take.
    uint8_t raw[512];
    const size_t got = inner().Read(raw, std::min(max, sizeof raw));
    const uint64_t now = MonotonicMs();
    decoder_.Decode(std::string_view(reinterpret_cast<const char*>(raw), got), now, decoded_);
    decoder_.Flush(now, decoded_);
  }
  return Hand(decoded_, bytes, max);
}

size_t Utf8Line::Write(const uint8_t* bytes, size_t count) {
  if (FlushPending()) return 0;  // the line is still busy with earlier bytes
  encoder_.Encode(std::string_view(reinterpret_cast<const char*>(bytes), count), pending_);
  FlushPending();
  return count;
}

namespace {

// Where the sequence whose ESC stands at start ends (one past its last
// byte), or 0 when the input holds no whole sequence there.
size_t SequenceEnd(std::string_view input, size_t start) {
  EscapeScanner sequence;
  sequence.Start();
  for (size_t at = start + 1; at < input.size(); ++at) {
    const SequenceStep step = sequence.Take(static_cast<uint8_t>(input[at]));
    if (step == SequenceStep::kEnd) return at + 1;
    if (step == SequenceStep::kForeign) return 0;
  }
  return 0;
}

// The column of a report's parameters "row;column": digits and one ";", a
// digit among them; 0 when they are not that.
int ReportedColumn(std::string_view parameters) {
  const size_t separator = parameters.find(static_cast<char>(kParameterSeparator));
  if (separator == std::string_view::npos || parameters.size() < 2) return 0;
  int column = 0;
  for (size_t at = 0; at < parameters.size(); ++at) {
    if (at == separator) continue;
    if (!IsParameterDigit(static_cast<uint8_t>(parameters[at]))) return 0;
    if (at > separator) column = std::min(column * 10 + (parameters[at] - '0'), 9999);
  }
  return std::max(column, 1);
}

}  // namespace

int TakeCursorReportColumn(std::string& input) {
  constexpr char kReportFinal = 'R';
  for (size_t start = input.find(static_cast<char>(kEsc)); start != std::string::npos;
       start = input.find(static_cast<char>(kEsc), start + 1)) {
    const size_t end = SequenceEnd(input, start);
    if (end == 0 || input[start + 1] != static_cast<char>(kControlSequenceIntroducer) ||
        input[end - 1] != kReportFinal) {
      continue;
    }
    const int column = ReportedColumn(std::string_view(input).substr(start + 2, end - start - 3));
    if (column == 0) continue;
    input.erase(start, end - start);
    return column;
  }
  return 0;
}

namespace {

void WriteAll(LineBackend& line, std::string_view bytes, std::chrono::steady_clock::time_point until) {
  while (!bytes.empty() && std::chrono::steady_clock::now() < until) {
    const size_t put = line.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    bytes.remove_prefix(put);
    if (put == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  while (line.FlushPending() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Waits for input until the deadline; a line without a descriptor is looked
// at every few milliseconds.
void WaitForInput(const LineBackend& line, std::chrono::steady_clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  if (left.count() <= 0) return;
  if (line.ReadFd() < 0) {
    std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
    return;
  }
  pollfd fd{line.ReadFd(), POLLIN, 0};
  poll(&fd, 1, static_cast<int>(left.count()));
}

}  // namespace

CharsetProbe ProbeCallersCharset(LineBackend& line) {
  // The real clock: the caller's terminal answers in real time even when the
  // program runs on a virtual one.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCharsetProbeWaitMs);
  // From column 1, é in UTF-8 (two bytes), then "where is the cursor?".
  WriteAll(line, "\r\xC3\xA9\x1b[6n", until);
  CharsetProbe probe;
  int column = 0;
  while (column == 0 && std::chrono::steady_clock::now() < until && line.Modem().carrier) {
    uint8_t raw[256];
    const size_t got = line.Read(raw, sizeof raw);
    if (got > 0) {
      probe.other_input.append(reinterpret_cast<const char*>(raw), got);
      column = TakeCursorReportColumn(probe.other_input);
    } else {
      WaitForInput(line, until);
    }
  }
  probe.utf8 = column == 2;
  WriteAll(line, "\r\x1b[K", std::chrono::steady_clock::now() + std::chrono::milliseconds(kCharsetProbeWaitMs));
  return probe;
}

namespace {

// A line with a few bytes from the caller already taken off it.
class TypedAheadLine : public LineLayer {
 public:
  TypedAheadLine(std::unique_ptr<LineBackend> inner, std::string typed)
      : LineLayer(std::move(inner)), typed_(std::move(typed)) {}
  size_t Read(uint8_t* bytes, size_t max) override {
    return typed_.empty() ? inner().Read(bytes, max) : Hand(typed_, bytes, max);
  }

 private:
  std::string typed_;
};

}  // namespace

std::unique_ptr<LineBackend> OpenAutoCharsetLine(std::unique_ptr<LineBackend> inner) {
  CharsetProbe probe = ProbeCallersCharset(*inner);
  if (probe.utf8) return std::make_unique<Utf8Line>(std::move(inner), probe.other_input);
  if (probe.other_input.empty()) return inner;
  return std::make_unique<TypedAheadLine>(std::move(inner), std::move(probe.other_input));
}

}  // namespace platform
