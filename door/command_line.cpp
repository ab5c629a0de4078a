// The words vorthanex answers without starting a session: --help and --version.
#include "door/command_line.h"

#include <string_view>

namespace {

std::string UsageText() {
  return "Usage: vorthanex CONFIG [LOCAL]\n"
         "       vorthanex --check CONFIG\n"
         "       vorthanex -h | --help | --version\n"
         "\n"
         "The file-request door: a BBS starts it for one caller, who browses the file\n"
         "listings of other boards and flags files for the sysop; every flag is appended\n"
         "to flagged.dat in the current directory. CONFIG names the door's configuration\n"
         "file; LOCAL (any letter case) logs on at the local console instead of taking\n"
         "the caller from the BBS's drop file.\n"
         "\n"
         "--check, run in the door directory with the environment the BBS gives the door,\n"
         "reads everything a session would (CONFIG, its drop file, view.lst and every\n"
         "listing, heading.txt, flagged.dat, the door directory, DOOR_LOG, DOOR_COMn)\n"
         "without opening a caller's line, and prints one line per finding with the\n"
         "file, the line and the fix. Exit status 0: nothing found; 1: a problem or a\n"
         "warning (notes, such as no drop file between calls, do not count).\n"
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

bool IsSetupCheck(int argc, const char* const* argv) { return argc >= 2 && std::string_view(argv[1]) == "--check"; }
