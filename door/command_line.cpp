// The words vorthanex answers without starting a session: --help and --version.
#include "door/command_line.h"

#include <string_view>

namespace {

std::string UsageText() {
  return "Usage: vorthanex CONFIG [LOCAL]\n"
         "       vorthanex -h | --help | --version\n"
         "\n"
         "The file-request door: a BBS starts it for one caller, who browses the file\n"
         "listings of other boards and flags files for the sysop; every flag is appended\n"
         "to flagged.dat in the current directory. CONFIG names the door's configuration\n"
         "file; LOCAL (any letter case) logs on at the local console instead of taking\n"
         "the caller from the BBS's drop file.\n"
         "\n"
         "The caller's line is set by DOOR_COM1..DOOR_COM4, DOS drives by DOOR_DRIVE_X.\n"
         "See vorthanex(1) for the configuration, drop files and every setting.\n";
}

}  // namespace

std::optional<std::string> CommandLineAnswer(int argc, const char* const* argv) {
  if (argc < 2) return std::nullopt;
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") return UsageText();
  if (first == "--version") return "vorthanex " DOOR_VERSION "\n";
  return std::nullopt;
}
