// vorthanex --check: the findings of a look at everything a session would
// read, taken without a caller and without opening any caller's line, and
// the door library's part of that look.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class FindingKind { kNote, kWarning, kProblem };

struct Finding {
  FindingKind kind = FindingKind::kNote;
  std::string file;  // a file's name as the sysop gave it, or a setting ("DOOR_COM1")
  int line = 0;      // from 1; 0 for the file as a whole
  std::string what;
  std::string fix;  // empty for a note that needs nothing done
};

class SetupFindings {
 public:
  void Add(FindingKind kind, std::string file, int line, std::string what, std::string fix = {});
  const std::vector<Finding>& All() const { return findings_; }
  // Problems and warnings: what makes the check fail. Notes do not count.
  int Counted() const;

 private:
  std::vector<Finding> findings_;
};

// "door.cfg:1: problem: WHAT. Fix: HOW." on one line.
std::string FindingLine(const Finding& finding);

// The configuration file, the drop file in its drop path, the DOOR_COMn
// settings and DOOR_LOG. Leaves DoorSession as the start would (the drop
// file read, when one is there).
void CheckLibrarySetup(const std::string& config_name, SetupFindings& findings);

// The first line (from 1) of a text file that is UTF-8 rather than CP437: its
// bytes above 127 all form UTF-8 sequences, and there is at least one. Nothing
// for a CP437 or plain ASCII file, or one that cannot be read.
std::optional<int> FirstUtf8Line(std::string_view dos_name);
// A warning, with the iconv line that converts it, when the file is UTF-8.
void WarnIfUtf8(std::string_view dos_name, SetupFindings& findings);
