// CP437 bytes to UTF-8 for the terminal, and typed Unicode back to CP437.
#include "platform/pc/cp437.h"

namespace platform {

void AppendCp437AsUtf8(std::string& out, uint8_t byte) {
  const char32_t c = kCp437Glyphs[byte];
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {  // every glyph of the code page lies in the Basic Multilingual Plane
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::optional<uint8_t> Cp437FromUnicode(char32_t code_point) {
  // Byte 0 is skipped: its blank glyph belongs to the space character.
  for (int byte = 1; byte < 256; ++byte) {
    if (kCp437Glyphs[byte] == code_point) return static_cast<uint8_t>(byte);
  }
  return std::nullopt;
}

}  // namespace platform
