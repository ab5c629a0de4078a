// Wiring the platform's parts together at the program's start, and running its body.
#include "platform/start.h"

#include <cerrno>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/dos/doserror.h"
#include "platform/dos/program.h"
#include "platform/host/console.h"
#include "platform/host/doorlog.h"
#include "platform/host/screendump.h"
#include "platform/line/line_open.h"
#include "platform/pc/com_port.h"
#include "platform/pc/idle.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/portio.h"
#include "platform/pc/video.h"

namespace platform {
namespace {

void ShowProgramFailure(std::string_view line) {
  ConsoleHeadlessLine(line);
  DoorLogFailure(line);
}

// Said before the screen is taken, so it stays until the caller comes. The
// text goes through the text window, which shows every byte as a glyph.
void ReportWaitingForCaller(std::string_view where) { WriteTextLn("Waiting for a caller on " + std::string(where)); }

}  // namespace

void InstallPlatformHooks() {
  SetLocalKeyboardDevice({.read_keys = ConsoleReadKeys, .present = ConsoleKeysCanCome});

  ProgramHostHooks program;
  program.start_console = ConsoleStart;
  program.show_failure = ShowProgramFailure;
  program.log_end = DoorLogEnd;
  program.dump_screen = WriteScreenDump;
  program.restore_console = ConsoleRestore;
  SetProgramHostHooks(program);

  LineReports lines;
  lines.waiting_for_caller = ReportWaitingForCaller;
  lines.on_standard_fds = ConsoleLeaveCallersLine;
  lines.note = DoorLogLine;
  SetLineReports(lines);
  SetComLineOpener(OpenComLine);
}

void RunProgram(void (*body)()) {
  try {
    body();
  } catch (const std::bad_alloc&) {
    IoErrorExit(kDosInsufficientMemory, "memory");
  } catch (const std::system_error& failure) {
    IoErrorExit(DosErrorFromErrno(failure.code().value()), failure.what());
  }
  ProgramExit(0);
}

void ProgramStart(int argc, char** argv) {
  InstallPlatformHooks();
  ProgramBegin(argc, argv);
  CheckScreenDumpTarget();
}

}  // namespace platform
