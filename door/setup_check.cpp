// The door's part of vorthanex --check: the area list and its listings, the
// heading file, the request log and the door directory; then the report.
#include "door/setup_check.h"

#include <cctype>

#include "door/area_list.h"
#include "door/requestlog.h"
#include "door/title_screen.h"
#include "doorlib/session.h"
#include "doorlib/setup_check.h"
#include "farewell/farewell_art.h"
#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/dosnames.h"
#include "platform/host/command_output.h"

namespace {

constexpr std::size_t kMenuLabelRoom = 30;  // from column 30 to the frame's side in column 60
constexpr std::string_view kAreaForm = "menu label,log label,listing file";

std::string AreaListName() { return std::string(kAreaListName); }

// The listing named on an area's line: after the second comma; empty when
// the line lacks its commas or names nothing after them.
std::string ListingNameOf(const std::string& line) {
  const std::size_t first = line.find(',');
  const std::size_t second = first == std::string::npos ? first : line.find(',', first + 1);
  return second == std::string::npos ? std::string() : line.substr(second + 1);
}

void CheckListing(int line_number, int area, const std::string& listing, SetupFindings& findings) {
  platform::TextFile file;
  if (const int error = file.Reset(listing); error != platform::kDosOk) {
    findings.Add(FindingKind::kProblem, AreaListName(), line_number,
                 "area " + std::to_string(area) + "'s listing " + listing + " cannot be opened (" +
                     std::string(platform::DosErrorText(error)) + ")",
                 "create it, or correct its name on this line");
    return;
  }
  file.Close();
  WarnIfUtf8(listing, findings);
}

void CheckAreaLine(int line_number, int area, const std::string& line, SetupFindings& findings) {
  const std::string menu_label = line.substr(0, line.find(','));
  if (menu_label.size() > kMenuLabelRoom) {
    findings.Add(FindingKind::kWarning, AreaListName(), line_number,
                 "the menu label is " + std::to_string(menu_label.size()) + " characters and the menu box holds " +
                     std::to_string(kMenuLabelRoom),
                 "shorten it to " + std::to_string(kMenuLabelRoom));
  }
  const std::string listing = ListingNameOf(line);
  if (listing.empty()) {
    findings.Add(FindingKind::kProblem, AreaListName(), line_number, "the area names no listing file",
                 "write the line as " + std::string(kAreaForm));
    return;
  }
  CheckListing(line_number, area, listing, findings);
}

// As the menu reads it: empty lines name no area, and only nine areas show.
void CheckAreaList(SetupFindings& findings) {
  platform::TextFile list;
  if (const int error = list.Reset(kAreaListName); error != platform::kDosOk) {
    findings.Add(FindingKind::kProblem, AreaListName(), 0,
                 "cannot be opened (" + std::string(platform::DosErrorText(error)) + ")",
                 "create it in the door directory, one area a line: " + std::string(kAreaForm));
    return;
  }
  int areas = 0;
  for (int line_number = 1; !list.Eof(); ++line_number) {
    std::string line;
    if (const int error = list.ReadLn(line); error != platform::kDosOk) {
      findings.Add(FindingKind::kProblem, AreaListName(), line_number,
                   "cannot be read (" + std::string(platform::DosErrorText(error)) + ")", "replace the file");
      break;
    }
    if (line.empty()) continue;
    if (++areas > kMaxAreas) {
      if (areas == kMaxAreas + 1) {
        findings.Add(FindingKind::kWarning, AreaListName(), line_number,
                     "areas past the ninth are not shown: one digit key chooses an area",
                     "keep nine areas at most in " + AreaListName());
      }
      continue;
    }
    CheckAreaLine(line_number, areas, line, findings);
  }
  list.Close();
  if (areas == 0) {
    findings.Add(FindingKind::kProblem, AreaListName(), 0, "is empty: the menu would show no areas",
                 "list the areas, one a line: " + std::string(kAreaForm));
  }
  WarnIfUtf8(kAreaListName, findings);
}

bool NearlyTheSwitch(std::string_view line7) {
  std::string word;
  for (char c : line7) {
    if (c != ' ' && c != '\t') word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return word == "y" || word == "yes";
}

void CheckHeading(const std::string& config_name, SetupFindings& findings) {
  if (!FileExists(config_name)) return;  // said already
  const std::string line7 = ReadConfigLine7();
  if (!HeadingSwitchOn(line7)) {
    if (NearlyTheSwitch(line7)) {
      findings.Add(FindingKind::kWarning, config_name, 7,
                   "it reads '" + line7 + "', and the heading switch is on only for y, Y, YES or yes exactly",
                   "write one of those to show heading.txt, or anything else to keep the built-in text");
    }
    return;
  }
  const std::string heading(kHeadingFileName);
  platform::TextFile file;
  if (const int error = file.Reset(kHeadingFileName); error != platform::kDosOk) {
    findings.Add(FindingKind::kProblem, heading, 0,
                 "line 7 of " + config_name + " asks for it and it cannot be opened (" +
                     std::string(platform::DosErrorText(error)) + "): callers get the built-in text",
                 "create it in the door directory, or clear line 7 of " + config_name);
    return;
  }
  file.Close();
  WarnIfUtf8(kHeadingFileName, findings);
}

// Opened for appending and closed again, as the start opens it: nothing is written.
void CheckRequestLog(SetupFindings& findings) {
  const std::string log(kRequestLogName);
  platform::TextFile file;
  const int error = file.Append(kRequestLogName, platform::SymbolicLink::kRefuse);
  if (error == platform::kDosOk) {
    file.Close();
    return;
  }
  if (error == platform::kDosFileNotFound) {
    findings.Add(FindingKind::kProblem, log, 0, "is missing: the door appends to it and never creates it",
                 "create it empty (: > " + log + "); flaglist makes a fresh one on every run");
  } else if (platform::DosNameIsSymbolicLink(kRequestLogName)) {
    findings.Add(FindingKind::kProblem, log, 0, "is a symbolic link, which the door does not follow",
                 "put the file itself in the door directory");
  } else {
    findings.Add(FindingKind::kProblem, log, 0,
                 "cannot be opened for appending (" + std::string(platform::DosErrorText(error)) + ")",
                 "let the user the BBS runs the door as write it");
  }
}

void CheckDoorDirectory(SetupFindings& findings) {
  if (platform::DosNameIsDirectory(kFarewellArtName)) {
    findings.Add(FindingKind::kProblem, std::string(kFarewellArtName), 0,
                 "is a directory, and every start writes the farewell art at that name",
                 "remove the directory " + std::string(kFarewellArtName) + " from the door directory");
  }
  if (platform::DosDirectoryWritable(".")) return;
  findings.Add(FindingKind::kProblem, platform::CurrentDirectory(), 0,
               "the door directory cannot be written, and every start writes the farewell art " +
                   std::string(kFarewellArtName) + " there",
               "let the user the BBS runs the door as write the directory");
}

std::string Report(const SetupFindings& findings) {
  std::string report;
  for (const Finding& finding : findings.All()) report += FindingLine(finding) + "\n";
  const int counted = findings.Counted();
  report += counted == 0 ? "vorthanex --check: no problems found\n"
                         : "vorthanex --check: " + std::to_string(counted) + (counted == 1 ? " finding" : " findings") +
                               " to fix\n";
  return report;
}

}  // namespace

int RunSetupCheck(const std::string& config_name) {
  SetupFindings findings;
  CheckLibrarySetup(config_name, findings);
  CheckHeading(config_name, findings);
  CheckAreaList(findings);
  CheckRequestLog(findings);
  CheckDoorDirectory(findings);
  const int printed = platform::PrintForExit(Report(findings));
  return printed != 0 || findings.Counted() != 0 ? 1 : 0;
}
