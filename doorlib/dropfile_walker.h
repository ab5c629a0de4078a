// The one walker that every line-oriented drop file is read with: a format
// is a table of (line number, how the line is taken, the DoorSession field
// it fills), run in order over the file, plus the three failure messages.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "doorlib/dropfile_fields.h"
#include "doorlib/session.h"

// The file as opened and as the three failure messages name it.
struct DropFileNames {
  std::string_view file_name;      // DropPath + this is opened: "door.sys"
  std::string_view shown;          // in the not-found and opening messages: "DOOR.SYS"
  std::string_view reading_first;  // the reading message's words before the path
  std::string_view reading_last;   // and after it
};

// DropPath as the failure messages show it: a Linux path as given, a DOS
// path in capitals.
std::string ShownDropPath();
// The three start-up failures of a drop file, each with ShownDropPath() in
// it; more follows the not-found message (what is there instead).
[[noreturn]] void DropFileNotFound(const DropFileNames& names, std::string_view more = {});
[[noreturn]] void DropFileOpenFailed(const DropFileNames& names);
[[noreturn]] void DropFileReadFailed(const DropFileNames& names);
std::string DropFilePath(std::string_view file_name);

// Reads a number from a line's text; nothing means the read failed.
using NumberReader = std::optional<int64_t> (*)(std::string_view line);
std::optional<int64_t> PortLine(std::string_view line);  // the port digit; never fails

enum class LineKind {
  kText,             // the whole line, up to 255 characters
  kJoinedText,       // one blank and the line appended to the field, cut at 255
  kTextUnlessEmpty,  // the whole line, when it is not empty; else the field keeps what it has
  kTextFlag,         // true exactly when the line equals the literal
  kNumber,           // the reader's number; a 16-bit field keeps the low 16 bits
  kNumberFlag,       // true when the reader's number is 1 or more
};

using SessionField = std::variant<std::string DoorSessionRecord::*, bool DoorSessionRecord::*,
                                  int16_t DoorSessionRecord::*, int32_t DoorSessionRecord::*>;

struct LineField {
  int line = 0;  // counted from 1; a table lists its lines in rising order
  LineKind kind = LineKind::kText;
  SessionField field;
  std::string_view literal = {};
  NumberReader number = nullptr;
  // When set and false at the moment the line comes up, the field takes its
  // empty value and the line is passed over unread.
  bool (*read_only_when)() = nullptr;

  constexpr LineField OnlyWhen(bool (*condition)()) const {
    LineField copy = *this;
    copy.read_only_when = condition;
    return copy;
  }
};

// The table entries, typed so that a kind always meets a field it can fill.
constexpr LineField TextLine(int line, std::string DoorSessionRecord::*field) { return {line, LineKind::kText, field}; }
constexpr LineField JoinedTextLine(int line, std::string DoorSessionRecord::*field) {
  return {line, LineKind::kJoinedText, field};
}
constexpr LineField TextLineUnlessEmpty(int line, std::string DoorSessionRecord::*field) {
  return {line, LineKind::kTextUnlessEmpty, field};
}
constexpr LineField FlagLine(int line, bool DoorSessionRecord::*field, std::string_view literal) {
  return {line, LineKind::kTextFlag, field, literal};
}
constexpr LineField NumberLine(int line, int16_t DoorSessionRecord::*field, NumberReader number = LeadingNumber) {
  return {line, LineKind::kNumber, field, {}, number};
}
constexpr LineField NumberLine(int line, int32_t DoorSessionRecord::*field, NumberReader number = LeadingNumber) {
  return {line, LineKind::kNumber, field, {}, number};
}
constexpr LineField NumberFlagLine(int line, bool DoorSessionRecord::*field) {
  return {line, LineKind::kNumberFlag, field, {}, LeadingNumber};
}

// After the walk, with the file closed and every read good: a last check of
// the fields read; false reports the reading failure.
using FieldCheck = bool (*)();

// The common steps: not-found failure unless FileExists(path); opening
// failure when the open fails; the table's lines read in order, each field
// assigned at once, a failed read making every later one empty or 0; close;
// reading failure when any read, the close or the check failed.
void ReadLineDropFile(const DropFileNames& names, std::span<const LineField> fields, FieldCheck check = nullptr);
