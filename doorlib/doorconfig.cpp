// DoorReadConfig: the command line, the configuration file, and then either
// the local logon or the drop-file reader the BBS type names.
#include "doorlib/doorconfig.h"

#include <charconv>
#include <string>
#include <vector>

#include "doorlib/dropfile_formats.h"
#include "doorlib/dropfile_walker.h"
#include "doorlib/session.h"
#include "doorlib/session_lost.h"
#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/dosnames.h"
#include "platform/dos/program.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/video.h"

namespace {

constexpr char kMark = '\xFE';  // the CP437 square that starts every start-up message

std::string Message(std::string_view text) {
  std::string message(1, kMark);
  message.append(text);
  return message;
}

// A line of the file; a file that has ended gives an empty text.
int ReadTextLine(platform::TextFile& file, std::string& out) {
  out.clear();
  if (file.Eof()) return platform::kDosOk;
  return file.ReadLn(out);
}

// A signed decimal after optional blanks; what follows it on the line is
// ignored. A line without a number (beyond blanks) is an error; an empty
// or blank line gives 0, as a file that ends before it does.
bool ParseLockedBaud(std::string_view line, int32_t& value) {
  const std::size_t start = line.find_first_not_of(" \t");
  value = 0;
  if (start == std::string_view::npos) return true;
  std::string_view number = line.substr(start);
  if (number.front() == '+') number.remove_prefix(1);
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  return error == std::errc{} && end != number.data();
}

bool ReadConfigLines(platform::TextFile& file, DoorConfigLines& lines) {
  std::string line5;
  for (std::string* text : {&lines.bbs_type, &lines.drop_path, &lines.bbs_name, &lines.line4, &line5}) {
    if (ReadTextLine(file, *text) != platform::kDosOk) return false;
  }
  return ParseLockedBaud(line5, lines.locked_baud);
}

// Without a local keyboard (the door runs headless) nobody could ever type
// the name: say so and end, rather than wait for good.
void LocalLogon() {
  platform::WriteTextLn(Message(" Local Logon"));
  if (!platform::LocalKeyboardPresent())
    DoorStartupFailure(Message(" ERROR: Local logon needs a terminal at the local console!"));
  do {
    platform::WriteText(Message(" Please enter your name: "));
    DoorSession().UserName = platform::ReadLine(kMaxText);
    EndIfSessionLost();  // the terminal hung up before Enter
  } while (DoorSession().UserName.empty());
}

// Line 1's drop file is missing but another type's is there: line 1 is
// likely wrong, and the not-found message says what is there and what to set.
void RequireNoOtherTypesDropFile(const DropFileFormat& format) {
  if (DropFilePresent(format)) return;
  const std::vector<DropFileFormat> others = DropFilesOfOtherTypes(format.bbs_type);
  if (others.empty()) return;
  const DropFileFormat& other = others.front();
  DropFileNotFound(format.names, " " + ShownDropPath() + " holds " + std::string(other.names.shown) +
                                     ": set line 1 of " + platform::ParamStr(1) + " to " + std::string(other.bbs_type) +
                                     ".");
}

// The messages keep their first sentence as sysops know it and add what was
// found and where to change it.
void ReadDropFile(const std::string& bbs_type) {
  const std::string keyword = UpperStr(bbs_type);
  const std::optional<DropFileFormat> format = DropFileFormatOf(keyword);
  if (!format) {
    DoorStartupFailure(Message(" Error in configuration--invalid BBS type '" + keyword + "'! Line 1 of " +
                               platform::ParamStr(1) + " must be one of " + BbsTypesList() + "."));
  }
  RequireNoOtherTypesDropFile(*format);
  format->read();
}

bool LocalRequested() { return platform::ParamCount() >= 2 && UpperStr(platform::ParamStr(2)) == "LOCAL"; }

}  // namespace

int ReadDoorConfigLines(const std::string& name, DoorConfigLines& lines) {
  platform::TextFile file;
  if (const int error = file.Reset(name); error != platform::kDosOk) return error;
  const bool read = ReadConfigLines(file, lines);
  file.Close();
  return read ? platform::kDosOk : platform::kDosInvalidNumericFormat;
}

// A DOS directory ends in a backslash, a Linux one in a slash, so that the
// drop file's name can follow either as it stands.
void EndDropPathWithSeparator() {
  const char separator = platform::IsHostPathForm(DoorSession().DropPath) ? '/' : '\\';
  if (DoorSession().DropPath.empty() || DoorSession().DropPath.back() != separator) DoorSession().DropPath += separator;
}

void DoorReadConfig() {
  if (platform::ParamCount() < 1) {
    DoorStartupFailure(Message(" ERROR: Config file name not specified on command line!"));
  }
  const std::string config_name = platform::ParamStr(1);
  DoorConfigLines lines;
  const int error = ReadDoorConfigLines(config_name, lines);
  if (error == platform::kDosInvalidNumericFormat) {
    DoorStartupFailure(Message(" Error in configuration file '" + config_name + "'!"));
  }
  // The cause is said: with few descriptors left "too many open files"
  // reads the same as a mistyped name otherwise.
  if (error != platform::kDosOk) {
    DoorStartupFailure(Message(" ERROR: Unable to open file '" + config_name + "'! (" +
                               std::string(platform::DosErrorText(error)) + ")"));
  }
  DoorSession().BbsType = UpperStr(lines.bbs_type);
  DoorSession().DropPath = lines.drop_path;
  DoorSession().BbsName = PrintableText(lines.bbs_name);  // shown to the caller and the sysop
  DoorSession().ConfigLine4 = lines.line4;
  DoorSession().LockedBaud = lines.locked_baud;

  if (LocalRequested()) {
    LocalLogon();
    return;
  }
  EndDropPathWithSeparator();
  ReadDropFile(lines.bbs_type);
  if (DoorSession().LockedBaud != 0) {
    platform::WriteTextLn(Message(" Serial port locked at: " + std::to_string(DoorSession().LockedBaud)));
  }
}
