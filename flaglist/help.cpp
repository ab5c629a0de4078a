// The text of flaglist --help.
#include "flaglist/help.h"

#include "platform/host/printer.h"

std::string PrintableSetting(std::string text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  return text;
}

std::string FlaglistHelpText() {
  return "Usage: flaglist\n"
         "       flaglist --print\n"
         "       flaglist -h | --help | --version\n"
         "\n"
         "Shows the request log flagged.dat of the current directory on the screen (S)\n"
         "or prints it (P), then, whichever key was pressed, copies it to flagged.bak\n"
         "and starts a fresh flagged.dat. Doors may go on flagging meanwhile: what is\n"
         "shown or printed is what is archived, and a request flagged after the key\n"
         "stays in flagged.dat for the next run. The first flagged.dat is made by hand\n"
         "(an empty file).\n"
         "\n"
         "--print prints and archives the log as P does, with no keyboard or screen\n"
         "(for cron), and ends with one line saying how many requests were printed;\n"
         "exit status 0, or the I/O error's number.\n"
         "\n"
         "One flaglist at a time in a directory: another one started meanwhile says\n"
         "so and ends with status 1, the log untouched. flagged.tak holds what a run\n"
         "took out of the log until flagged.bak has it; a run that was killed leaves\n"
         "it, and the next run takes it first.\n"
         "\n"
         "Printer: LPT1 goes where DOOR_LPT1 says:\n"
         "  |command   a print spooler, one job per run (default: |lp)\n"
         "  path       a printer device such as /dev/usb/lp0, or a file (appended to)\n"
         "A printer that fails ends the run before the log is archived; what was\n"
         "taken goes back to flagged.dat.\n"
         "\n"
         "DOOR_LPT1 now: " +
         PrintableSetting(platform::PrinterDestination()) + "\n";
}
