// The door library's part of vorthanex --check: the configuration file, its
// drop file, the DOOR_COMn settings and DOOR_LOG, each read as the start
// reads it, with every finding kept instead of the start's one failure.
#include "doorlib/setup_check.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "doorlib/doorconfig.h"
#include "doorlib/dropfile_formats.h"
#include "doorlib/dropfile_walker.h"
#include "doorlib/dropfiles.h"
#include "doorlib/session.h"
#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/host/doorlog.h"
#include "platform/line/line_check.h"
#include "platform/line/line_kinds.h"
#include "platform/line/line_open.h"

namespace {

constexpr int16_t kFirstPort = 1;
constexpr int16_t kLastPort = 4;
constexpr int kLockedRateLine = 5;

std::string_view KindName(FindingKind kind) {
  switch (kind) {
    case FindingKind::kNote: return "note";
    case FindingKind::kWarning: return "warning";
    case FindingKind::kProblem: return "problem";
  }
  return "note";
}

std::string ComName(int16_t port) { return "DOOR_COM" + std::to_string(port); }

// The start-up message as the door would show it, without its square and
// the "ERROR: " that a finding's kind says already.
std::string WithoutMark(std::string message) {
  for (std::string_view lead : {std::string_view("\xFE "), std::string_view("ERROR: ")}) {
    if (message.starts_with(lead)) message.erase(0, lead.size());
  }
  return message;
}

// A sentence gets a full stop unless it ends in its own mark.
std::string Sentence(std::string text) {
  if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?') text += '.';
  return text;
}

// The bytes of a line above 127 form UTF-8 sequences: 1 when there is one at
// least, 0 when there is none, -1 when a byte is no part of one.
int Utf8InLine(std::string_view line) {
  int found = 0;
  for (std::size_t i = 0; i < line.size();) {
    const auto lead = static_cast<uint8_t>(line[i]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
    } else if (lead >= 0x80) {
      return -1;
    }
    if (length > 1) {
      if (i + length > line.size()) return -1;
      for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<uint8_t>(line[i + k]) & 0xC0) != 0x80) return -1;
      }
      found = 1;
    }
    i += length;
  }
  return found;
}

// Line 1's drop file is not there: another type's file means line 1 is
// likely wrong; none at all is how a drop directory looks between calls.
void CheckMissingDropFile(const std::string& config_name, const DropFileFormat& format, SetupFindings& findings) {
  const std::string file(format.names.shown);
  const std::vector<DropFileFormat> others = DropFilesOfOtherTypes(format.bbs_type);
  if (!others.empty()) {
    const DropFileFormat& other = others.front();
    findings.Add(FindingKind::kProblem, config_name, 1,
                 ShownDropPath() + " holds " + std::string(other.names.shown) + " and no " + file + ": line 1 (" +
                     std::string(format.bbs_type) + ") is likely wrong",
                 "set line 1 to " + std::string(other.bbs_type));
  } else if (!platform::DosDirectoryExists(DoorSession().DropPath)) {
    findings.Add(FindingKind::kProblem, config_name, 2, "the drop directory " + ShownDropPath() + " does not exist",
                 "set line 2 to the directory the BBS writes its drop file in");
  } else {
    findings.Add(FindingKind::kNote, config_name, 2,
                 "no " + file + " in " + ShownDropPath() +
                     " now, which is normal between calls: the BBS writes one for each caller");
  }
}

// A remote caller on a port with no line named would fail the start.
void CheckCallersLineNamed(SetupFindings& findings) {
  const int16_t port = DoorSession().ComPort;
  if (!Remote() || port < kFirstPort || port > kLastPort) return;
  if (port == kFirstPort && Door32HandleGiven()) return;
  if (!platform::ComLineSetting(port).empty()) return;
  findings.Add(FindingKind::kProblem, ComName(port), 0,
               "the drop file's caller is on COM" + std::to_string(port) + " and " + ComName(port) + " is not set",
               "set " + ComName(port) + " to the caller's line: " + std::string(platform::kLineKindsList));
}

// The reader runs as at the start; its failure is the start's message.
void CheckDropFile(const std::string& config_name, const DoorConfigLines& lines, SetupFindings& findings) {
  const std::string type = UpperStr(lines.bbs_type);
  const std::optional<DropFileFormat> format = DropFileFormatOf(type);
  if (!format) {
    findings.Add(FindingKind::kProblem, config_name, 1, "the BBS type '" + type + "' is not one the door reads",
                 "set line 1 to one of " + BbsTypesList());
    return;
  }
  DoorSession().BbsType = type;
  DoorSession().DropPath = lines.drop_path;
  EndDropPathWithSeparator();
  if (!DropFilePresent(*format)) {
    CheckMissingDropFile(config_name, *format, findings);
    return;
  }
  DoorSession().CheckOnly = true;
  try {
    format->read();
  } catch (const StartupFailureFound& failure) {
    DoorSession().CheckOnly = false;
    findings.Add(FindingKind::kProblem, ShownDropPath() + std::string(format->names.shown), 0,
                 WithoutMark(failure.message),
                 "line 1 of " + config_name + " must name the kind of drop file the BBS writes: " + BbsTypesList());
    return;
  }
  DoorSession().CheckOnly = false;
  CheckCallersLineNamed(findings);
}

void CheckComLines(SetupFindings& findings) {
  const bool door32 = DoorSession().BbsType == "DOOR32";
  for (int16_t port = kFirstPort; port <= kLastPort; ++port) {
    const std::string setting = platform::ComLineSetting(port);
    if (setting.empty()) continue;
    const std::string problem = platform::ComLineSettingProblem(setting, door32);
    if (problem.empty()) continue;
    std::string what = ComName(port);
    what.append("=").append(setting).append(": ").append(problem);
    findings.Add(FindingKind::kProblem, ComName(port), 0, std::move(what),
                 "set " + ComName(port) + " to the caller's line");
  }
}

void CheckDoorLog(SetupFindings& findings) {
  const std::string problem = platform::DoorLogProblem();
  if (problem.empty()) return;
  findings.Add(FindingKind::kProblem, "DOOR_LOG", 0, problem + ": nothing would be logged",
               "point DOOR_LOG at a file the door's user can write, or set it to syslog");
}

}  // namespace

void SetupFindings::Add(FindingKind kind, std::string file, int line, std::string what, std::string fix) {
  findings_.push_back({kind, std::move(file), line, std::move(what), std::move(fix)});
}

int SetupFindings::Counted() const {
  return static_cast<int>(
      std::count_if(findings_.begin(), findings_.end(), [](const Finding& f) { return f.kind != FindingKind::kNote; }));
}

std::string FindingLine(const Finding& finding) {
  std::string line = finding.file;
  // Appended piece by piece: GCC 12 at -O2 takes ":" + std::to_string() for an
  // overlapping copy (-Wrestrict) and stops the Release build.
  if (finding.line > 0) line.append(":").append(std::to_string(finding.line));
  line.append(": ").append(KindName(finding.kind)).append(": ").append(Sentence(finding.what));
  if (!finding.fix.empty()) line.append(" Fix: ").append(Sentence(finding.fix));
  return line;
}

std::optional<int> FirstUtf8Line(std::string_view dos_name) {
  platform::TextFile file;
  if (file.Reset(dos_name) != platform::kDosOk) return std::nullopt;
  std::optional<int> first;
  for (int number = 1; !file.Eof(); ++number) {
    std::string line;
    if (file.ReadLn(line) != platform::kDosOk) break;
    const int utf8 = Utf8InLine(line);
    if (utf8 < 0) {
      first.reset();
      break;
    }
    if (utf8 > 0 && !first) first = number;
  }
  file.Close();
  return first;
}

void WarnIfUtf8(std::string_view dos_name, SetupFindings& findings) {
  const std::optional<int> line = FirstUtf8Line(dos_name);
  if (!line) return;
  const std::string name(dos_name);
  findings.Add(
      FindingKind::kWarning, name, *line, "the text is UTF-8; the door shows its bytes as CP437",
      "convert it: iconv -f UTF-8 -t CP437 " + name + " > " + name + ".cp437 && mv " + name + ".cp437 " + name);
}

void CheckLibrarySetup(const std::string& config_name, SetupFindings& findings) {
  DoorConfigLines lines;
  const int error = ReadDoorConfigLines(config_name, lines);
  if (error != platform::kDosOk && error != platform::kDosInvalidNumericFormat) {
    findings.Add(FindingKind::kProblem, config_name, 0,
                 "cannot be opened (" + std::string(platform::DosErrorText(error)) + ")",
                 "run the check in the door directory with the configuration's path as the BBS gives it");
  } else {
    if (error == platform::kDosInvalidNumericFormat) {
      findings.Add(FindingKind::kProblem, config_name, kLockedRateLine, "the locked port rate is not a number",
                   "write the rate in bits per second, or 0 when the port is not locked");
    }
    WarnIfUtf8(config_name, findings);
    CheckDropFile(config_name, lines, findings);
  }
  CheckComLines(findings);
  CheckDoorLog(findings);
}
