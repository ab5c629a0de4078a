// flaglist: the sysop's request-list printer.
#include <cstdio>
#include <string_view>

#include "flaglist/flaglist_run.h"
#include "flaglist/help.h"
#include "platform/program.h"

namespace {

bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Help touches nothing: no screen, no printer, no files.
  if (AsksForHelp(argc, argv)) {
    std::fputs(FlaglistHelpText().c_str(), stdout);
    return 0;
  }
  platform::ProgramStart(argc, argv);
  RunFlaglist();
  platform::ProgramExit(0);
}
