// The text of flaglist --help.
#include "flaglist/help.h"

#include "platform/host/printer.h"

namespace {

// The setting as plain text: the sysop's terminal gets no control bytes from it.
std::string Printable(std::string text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  return text;
}

}  // namespace

std::string FlaglistHelpText() {
  return "Usage: flaglist\n"
         "       flaglist -h | --help | --version\n"
         "\n"
         "Shows the request log flagged.dat of the current directory on the screen (S)\n"
         "or prints it (P), then, whichever key was pressed, copies it to flagged.bak\n"
         "and starts a fresh flagged.dat. Doors may go on flagging meanwhile: no\n"
         "request is lost. The first flagged.dat is made by hand (an empty file).\n"
         "\n"
         "Printer: LPT1 goes where DOOR_LPT1 says:\n"
         "  |command   a print spooler, one job per run (default: |lp)\n"
         "  path       a printer device such as /dev/usb/lp0, or a file (appended to)\n"
         "A printer that fails ends the run before the log is archived.\n"
         "\n"
         "DOOR_LPT1 now: " +
         Printable(platform::PrinterDestination()) + "\n";
}
