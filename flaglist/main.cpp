// flaglist: the sysop's request-list printer.
#include <string_view>

#include "flaglist/flaglist_run.h"
#include "flaglist/help.h"
#include "platform/dos/program.h"
#include "platform/host/command_output.h"
#include "platform/machine.h"
#include "platform/start.h"

namespace {

bool HasArgument(int argc, char** argv, std::string_view word) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == word) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Help and version touch nothing: no screen, no printer, no files.
  if (HasArgument(argc, argv, "--help") || HasArgument(argc, argv, "-h"))
    return platform::PrintForExit(FlaglistHelpText());
  if (HasArgument(argc, argv, "--version")) return platform::PrintForExit("flaglist " DOOR_VERSION "\n");
  // The PC and its DOS, for the whole run: it outlives the exit chain, which
  // runs from exit() before statics are destroyed.
  static platform::Machine machine;
  platform::ProgramStart(argc, argv);
  // --print runs without the keyboard (from cron): no question, no screen.
  platform::RunProgram(HasArgument(argc, argv, "--print") ? PrintUnattended : RunFlaglist);
}
