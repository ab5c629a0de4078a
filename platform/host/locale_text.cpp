// Turning CP437 text into the character set of standard error's or a log's reader.
#include "platform/host/locale_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <optional>

#include "platform/pc/cp437.h"

namespace platform {
namespace {

bool IsControl(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

// The glyph's bytes in a character set iconv knows; nothing when it has none.
std::optional<std::string> GlyphIn(iconv_t to_set, uint8_t byte) {
  std::string utf8;
  AppendCp437AsUtf8(utf8, byte);
  char out[16];
  char* in_ptr = utf8.data();
  size_t in_left = utf8.size();
  char* out_ptr = out;
  size_t out_left = sizeof out;
  iconv(to_set, nullptr, nullptr, nullptr, nullptr);
  if (iconv(to_set, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1) || in_left != 0) {
    return std::nullopt;
  }
  return std::string(out, static_cast<size_t>(out_ptr - out));
}

struct LocaleGlyphs {
  std::array<std::string, 256> glyph;
};

// LC_ALL, else LC_CTYPE, else LANG names a UTF-8 locale ("C.UTF-8", "en_GB.utf8").
bool LocaleNameSaysUtf8() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string name(value);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
  }
  return false;
}

// The locale's character set. A locale that cannot be loaded (with no
// descriptor left to read its files) is judged by its name, so that a UTF-8
// reader still gets UTF-8 and not the C locale's bytes.
std::string LocaleCodeset() {
  const std::string saved = setlocale(LC_CTYPE, nullptr);
  const bool loaded = setlocale(LC_CTYPE, "") != nullptr;
  std::string codeset = nl_langinfo(CODESET);
  setlocale(LC_CTYPE, saved.c_str());
  if (!loaded && LocaleNameSaysUtf8()) codeset = "UTF-8";
  return codeset;
}

LocaleGlyphs Build() {
  LocaleGlyphs table;
  const std::string codeset = LocaleCodeset();
  const bool utf8 = codeset == "UTF-8";
  // "ANSI_X3.4-1968" is glibc's name for the C/POSIX locale's ASCII.
  const bool plain = codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset.empty();
  iconv_t to_set = utf8 || plain ? reinterpret_cast<iconv_t>(-1) : iconv_open(codeset.c_str(), "UTF-8");
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<uint8_t>(byte);
    std::string shown;
    if (utf8) {
      AppendCp437AsUtf8(shown, b);
    } else if (IsControl(b)) {
      shown.push_back('?');
    } else if (const auto converted = to_set != reinterpret_cast<iconv_t>(-1) ? GlyphIn(to_set, b) : std::nullopt) {
      shown = *converted;
    } else {
      shown.push_back(static_cast<char>(b));
    }
    table.glyph[b].swap(shown);
  }
  if (to_set != reinterpret_cast<iconv_t>(-1)) iconv_close(to_set);
  return table;
}

std::optional<LocaleGlyphs> Glyphs;  // looked up at the first use

const LocaleGlyphs& Table() {
  if (!Glyphs) Glyphs = Build();
  return *Glyphs;
}

}  // namespace

void AppendCp437ForLocale(std::string& out, uint8_t byte) { out += Table().glyph[byte]; }

std::string Cp437ToUtf8Line(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (IsControl(byte)) {
      out += '?';
    } else {
      AppendCp437AsUtf8(out, byte);
    }
  }
  return out;
}

}  // namespace platform
