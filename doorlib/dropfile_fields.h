// How the drop files spell their values: numbers at the start of a line or
// filling a whole field, the port digit of a COMn: line, blank trimming.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The first run of non-blank characters as a signed decimal; whatever follows
// the run is ignored. A line of blanks only gives 0 (the number never comes
// from a later line, which would shift every field after it). A run that is
// not a decimal integer ("2400,N") or lies outside the 32-bit range gives
// nothing: the read has failed.
std::optional<int64_t> LeadingNumber(std::string_view line);

// Leading blanks skipped, then the whole rest must be a signed decimal; a
// trailing blank, any other text, nothing at all, or a number outside the
// 32-bit range gives nothing.
std::optional<int64_t> WholeNumber(std::string_view text);

// Seconds as a decimal with an optional fraction ("  2999.00"), after
// optional blanks, as whole minutes rounded down: the door never promises a
// caller time the BBS will not give. Past the 16-bit range it saturates; a
// blank line gives 0; anything else gives nothing: the read has failed.
std::optional<int64_t> SecondsAsMinutes(std::string_view line);

// The fourth character of a port line ("COM2:") as a decimal digit; any other
// character, or a line shorter than four characters, gives 0 (no port).
int16_t PortDigit(std::string_view line);

// Removes the spaces at both ends (names and cities come padded).
void TrimBlanks(std::string& text);
