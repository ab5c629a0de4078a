// The utf8: layer both ways. Out: the door's bytes, cut anywhere, give the
// same output, always valid UTF-8 and never an FFh byte; each byte comes
// back through the decoder as itself where it is printable or a control the
// terminal carries out, as '?' where it is the glyph of a control byte, and
// DEL as the rubout it was sent as. In: any caller's bytes, cut anywhere,
// give the same CP437, and the control bytes in it are exactly those the
// caller sent as themselves: no character turns into one.
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/line/line_charset.h"
#include "platform/pc/cp437.h"

namespace {

using platform::Cp437Control;
using platform::Cp437ToUtf8;
using platform::Utf8ToCp437;

bool IsControl(char c) { return !platform::Cp437PrintableOnInput(static_cast<uint8_t>(c)); }

// Strict UTF-8: shortest forms, no surrogates, nothing past U+10FFFF.
bool ValidUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<uint8_t>(text[at]);
    int length = 1;
    char32_t code_point = lead;
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code_point = lead & 0x07;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code_point = lead & 0x0F;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code_point = lead & 0x1F;
    } else if (lead >= 0x80) {
      return false;
    }
    if (at + length > text.size()) return false;
    for (int i = 1; i < length; ++i) {
      const auto next = static_cast<uint8_t>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      code_point = (code_point << 6) | (next & 0x3F);
    }
    constexpr char32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code_point < kLowest[length] || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
      return false;
    }
    at += length;
  }
  return true;
}

// What the door gets back for a byte it sent, the caller's terminal typing
// back every character it received.
std::string BackThroughTheCaller(uint8_t byte) {
  switch (platform::kCp437Controls[byte]) {
    case Cp437Control::kGlyph:
      return IsControl(static_cast<char>(byte)) ? "?" : std::string(1, static_cast<char>(byte));
    case Cp437Control::kRubout: return "\b \b";
    default: return std::string(1, static_cast<char>(byte));
  }
}

template <typename Coder>
std::string InPieces(const uint8_t* data, size_t size, Coder code) {
  std::string out;
  for (size_t at = 0; at < size;) {
    const size_t length = 1 + data[at] % 5;
    code(std::string_view(reinterpret_cast<const char*>(data) + at, std::min(length, size - at)), out);
    at += length;
  }
  return out;
}

void CheckOut(const uint8_t* data, size_t size) {
  const std::string_view cp437(reinterpret_cast<const char*>(data), size);
  Cp437ToUtf8 whole_encoder, piece_encoder;
  std::string utf8;
  whole_encoder.Encode(cp437, utf8);
  FUZZ_CHECK(InPieces(data, size,
                      [&](std::string_view piece, std::string& out) { piece_encoder.Encode(piece, out); }) == utf8);
  FUZZ_CHECK(ValidUtf8(utf8));
  FUZZ_CHECK(utf8.find('\xFF') == std::string::npos);  // never a telnet IAC

  std::string expected;
  for (const char c : cp437) expected += BackThroughTheCaller(static_cast<uint8_t>(c));
  Utf8ToCp437 decoder;
  std::string back;
  decoder.Decode(utf8, 0, back);
  FUZZ_CHECK(!decoder.Pending());
  FUZZ_CHECK(back == expected);
}

void CheckIn(const uint8_t* data, size_t size) {
  const std::string_view utf8(reinterpret_cast<const char*>(data), size);
  Utf8ToCp437 whole_decoder, piece_decoder;
  std::string cp437;
  whole_decoder.Decode(utf8, 0, cp437);
  whole_decoder.Flush(Utf8ToCp437::kUnfinishedDelayMs, cp437);
  std::string pieces =
      InPieces(data, size, [&](std::string_view piece, std::string& out) { piece_decoder.Decode(piece, 0, out); });
  piece_decoder.Flush(Utf8ToCp437::kUnfinishedDelayMs, pieces);
  FUZZ_CHECK(pieces == cp437);
  FUZZ_CHECK(!whole_decoder.Pending());

  std::string sent_controls, got_controls;
  for (const char c : utf8) {
    if (IsControl(c)) sent_controls += c;
  }
  for (const char c : cp437) {
    if (IsControl(c)) got_controls += c;
  }
  FUZZ_CHECK(got_controls == sent_controls);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckOut(data, size);
  CheckIn(data, size);
  return 0;
}
