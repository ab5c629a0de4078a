// Reading numbers, port digits and trimmed text out of drop-file lines.
#include "doorlib/dropfile_fields.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// Blanks between numbers are spaces and tabs, as the BBS packages' own
// number readers treat them.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// An optional sign and at least one digit, nothing else, within the 32-bit
// range the drop files' numbers are read in (a 16-bit field then keeps the
// low 16 bits). A number past that range is no number: wrapping it could
// silently turn a caller's rate into 0, a local session.
std::optional<int64_t> SignedDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  const int64_t limit = negative ? -int64_t{INT32_MIN} : int64_t{INT32_MAX};
  int64_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) return std::nullopt;
  }
  return negative ? -magnitude : magnitude;
}

// A run of digits, each taken into value (saturating past the 32-bit range);
// false when the run is empty or holds anything else.
bool Digits(std::string_view text, int64_t& value) {
  if (text.empty()) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = std::min<int64_t>(value * 10 + (c - '0'), int64_t{INT32_MAX} + 1);
  }
  return true;
}

}  // namespace

std::optional<int64_t> SecondsAsMinutes(std::string_view line) {
  std::string_view rest = SkipBlanks(line);
  std::size_t length = 0;
  while (length < rest.size() && !IsBlank(rest[length])) ++length;
  if (length == 0) return 0;  // as a blank line is for LeadingNumber
  rest = rest.substr(0, length);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  const std::size_t point = rest.find('.');
  int64_t seconds = 0, fraction = 0;
  if (!Digits(rest.substr(0, point), seconds)) return std::nullopt;
  const std::string_view decimals = point == std::string_view::npos ? std::string_view() : rest.substr(point + 1);
  if (!decimals.empty() && !Digits(decimals, fraction)) return std::nullopt;
  // Rounded down: a part of a second or of a minute left over counts as none,
  // and a negative time left is a whole minute overdrawn or more.
  int64_t minutes = seconds / 60;
  if (negative) minutes = -minutes - ((seconds % 60 != 0 || fraction != 0) ? 1 : 0);
  return std::clamp<int64_t>(minutes, INT16_MIN, INT16_MAX);
}

std::optional<int64_t> LeadingNumber(std::string_view line) {
  const std::string_view rest = SkipBlanks(line);
  std::size_t length = 0;
  while (length < rest.size() && !IsBlank(rest[length])) ++length;
  if (length == 0) return 0;
  return SignedDecimal(rest.substr(0, length));
}

std::optional<int64_t> WholeNumber(std::string_view text) { return SignedDecimal(SkipBlanks(text)); }

int16_t PortDigit(std::string_view line) {
  constexpr std::size_t kDigitIndex = 3;
  if (line.size() <= kDigitIndex) return 0;
  const char digit = line[kDigitIndex];
  return digit >= '0' && digit <= '9' ? static_cast<int16_t>(digit - '0') : 0;
}

void TrimBlanks(std::string& text) {
  // Spaces only: a tab or a NUL in a fixed-width field is part of its text.
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, first);
}
