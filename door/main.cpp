// vorthanex: the file-request door. Everything happens in RunRequestSession.
#include <array>

#include "door/command_line.h"
#include "door/request_session.h"
#include "door/session_flow.h"
#include "door/setup_check.h"
#include "doorlib/library.h"
#include "platform/dos/program.h"
#include "platform/host/command_output.h"
#include "platform/host/warning.h"
#include "platform/machine.h"
#include "platform/start.h"

namespace {

constexpr int kUsageError = 2;

// The check reads the board's files through the PC's DOS, as a session does,
// and starts neither the console nor a caller's line.
int CheckSetup(int argc, char** argv) {
  if (argc < 3) {
    platform::WarnOnStandardError("--check needs the configuration file: vorthanex --check CONFIG");
    return kUsageError;
  }
  static DoorLibrary library;
  static DoorApplication application;
  static platform::Machine machine;
  std::array<char*, 2> as_started{argv[0], argv[2]};
  platform::ProgramBegin(static_cast<int>(as_started.size()), as_started.data());
  return RunSetupCheck(argv[2]);
}

}  // namespace

int main(int argc, char** argv) {
  // Help and version touch nothing: no screen, no line, no files.
  if (const auto answer = CommandLineAnswer(argc, argv)) {
    return platform::PrintForExit(*answer);
  }
  if (IsSetupCheck(argc, argv)) return CheckSetup(argc, argv);
  // The door's state, the library's and the PC with its DOS, for the whole
  // run: they outlive the exit chain, which runs from exit() before statics
  // are destroyed. The Machine goes first, its COM ports' lines with it, as
  // the receive interrupt they run uses the library's driver state.
  static DoorLibrary library;
  static DoorApplication application;
  static platform::Machine machine;
  platform::ProgramStart(argc, argv);
  platform::RunProgram(RunRequestSession);
}
