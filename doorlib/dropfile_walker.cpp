// Running a drop file's table of lines over the file, and its failure messages.
#include "doorlib/dropfile_walker.h"

#include "doorlib/session.h"
#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/dosnames.h"

namespace {

constexpr std::string_view kNotFoundFirst = "\xFE ERROR: ";
constexpr std::string_view kOpeningFirst = "\xFE ERROR opening file:  ";

[[noreturn]] void Fail(std::string_view first, std::string_view last) {
  DoorStartupFailure(std::string(first) + ShownDropPath() + std::string(last));
}

// The file's lines in order. After the end of the file, or once a read has
// failed, every line reads as empty.
class LineSource {
 public:
  explicit LineSource(platform::TextFile& file) : file_(file) {}

  std::string Line(int number) {
    PassOverUntil(number);
    std::string text;
    if (Usable()) Note(file_.ReadLn(text));
    if (failed_) text.clear();
    ++next_line_;
    return text;
  }
  // Moves on so that the next line read is the given one.
  void PassOverUntil(int number) {
    for (; next_line_ < number; ++next_line_) {
      if (Usable()) Note(file_.SkipLn());
    }
  }
  void MarkFailed() { failed_ = true; }
  bool Failed() const { return failed_; }
  // The file's lines, when it ended before a line was asked for.
  std::optional<int> EndedAfter() const { return ended_after_; }

 private:
  bool Usable() {
    if (failed_) return false;
    if (!file_.Eof()) return true;
    if (!ended_after_) ended_after_ = next_line_ - 1;
    return false;
  }
  void Note(int error) {
    if (error != platform::kDosOk) failed_ = true;
  }

  platform::TextFile& file_;
  int next_line_ = 1;
  bool failed_ = false;
  std::optional<int> ended_after_;
};

// Another BBS's drop file saved under this name reads as a caller with no
// time and no ANSI; a file that ends before the format's last line is
// refused instead, naming what it holds.
[[noreturn]] void DropFileTooShort(const DropFileNames& names, int lines, int needed) {
  const std::string file(names.shown);
  const std::string holds =
      lines == 0 ? " is empty" : " has only " + std::to_string(lines) + (lines == 1 ? " line" : " lines");
  Fail(kNotFoundFirst, file + holds + ", too few for a " + file + " (the door reads up to line " +
                           std::to_string(needed) + "): is it another BBS's drop file?");
}

// The field's value for a line that is absent: empty text, 0, off.
void StoreEmpty(const SessionField& field) {
  std::visit([](auto member) { DoorSession().*member = {}; }, field);
}

std::string& TextField(const LineField& entry) {
  return DoorSession().*std::get<std::string DoorSessionRecord::*>(entry.field);
}

// Converts one line into its field; false when the line is no number. Texts
// keep only printable bytes; flags and numbers are read from the line as it is.
bool StoreLine(const LineField& entry, const std::string& line) {
  switch (entry.kind) {
    case LineKind::kText: TextField(entry) = PrintableText(line); return true;
    case LineKind::kTextUnlessEmpty:
      if (!line.empty()) TextField(entry) = PrintableText(line);
      return true;
    case LineKind::kJoinedText:
      TextField(entry) = (TextField(entry) + ' ' + PrintableText(line)).substr(0, kMaxText);
      return true;
    case LineKind::kTextFlag:
      DoorSession().*std::get<bool DoorSessionRecord::*>(entry.field) = line == entry.literal;
      return true;
    case LineKind::kNumber:
    case LineKind::kNumberFlag: break;
  }
  const std::optional<int64_t> number = entry.number(line);
  if (entry.kind == LineKind::kNumberFlag) {
    DoorSession().*std::get<bool DoorSessionRecord::*>(entry.field) = number.value_or(0) >= 1;
  } else if (const auto* narrow = std::get_if<int16_t DoorSessionRecord::*>(&entry.field)) {
    DoorSession().** narrow = static_cast<int16_t>(number.value_or(0));  // the low 16 bits
  } else {
    DoorSession().*std::get<int32_t DoorSessionRecord::*>(entry.field) = static_cast<int32_t>(number.value_or(0));
  }
  return number.has_value();
}

}  // namespace

std::string ShownDropPath() {
  return platform::IsHostPathForm(DoorSession().DropPath) ? DoorSession().DropPath : UpperStr(DoorSession().DropPath);
}

std::string DropFilePath(std::string_view file_name) { return DoorSession().DropPath + std::string(file_name); }

void DropFileNotFound(const DropFileNames& names, std::string_view more) {
  Fail(kNotFoundFirst, std::string(names.shown) + " not found!" + std::string(more));
}
void DropFileOpenFailed(const DropFileNames& names) { Fail(kOpeningFirst, std::string(names.shown) + "!"); }
void DropFileReadFailed(const DropFileNames& names) { Fail(names.reading_first, names.reading_last); }

std::optional<int64_t> PortLine(std::string_view line) { return PortDigit(line); }

void ReadLineDropFile(const DropFileNames& names, std::span<const LineField> fields, FieldCheck check) {
  const std::string path = DropFilePath(names.file_name);
  if (!FileExists(path)) DropFileNotFound(names);
  platform::TextFile file;
  if (file.Reset(path) != platform::kDosOk) DropFileOpenFailed(names);

  LineSource lines(file);
  for (const LineField& entry : fields) {
    if (entry.read_only_when != nullptr && !entry.read_only_when()) {
      StoreEmpty(entry.field);
      continue;
    }
    if (!StoreLine(entry, lines.Line(entry.line))) lines.MarkFailed();
  }
  const bool closed = file.Close() == platform::kDosOk;
  if (const std::optional<int> ended = lines.EndedAfter(); ended && !fields.empty() && *ended < fields.back().line) {
    DropFileTooShort(names, *ended, fields.back().line);
  }
  if (lines.Failed() || !closed || (check != nullptr && !check())) DropFileReadFailed(names);
}
