// CP437 text for a reader outside the program (standard error, a log) in
// the character set that reader expects.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The locale's own character set (setlocale(LC_CTYPE, "") and its CODESET,
// looked up once; the program's own locale stays "C"): UTF-8 gets each glyph
// as UTF-8; the C/POSIX locale a BBS gives a door gets the CP437 bytes as
// they are (the host shows them as the caller's terminal does); any other
// set gets the glyph where it has one, else the CP437 byte. Control bytes
// never go out raw: UTF-8 shows their glyph, the rest '?'.
void AppendCp437ForLocale(std::string& out, uint8_t byte);

// Always UTF-8 (a log file or syslog), control bytes as '?'.
std::string Cp437ToUtf8Line(std::string_view text);

}  // namespace platform
