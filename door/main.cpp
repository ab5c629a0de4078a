// vorthanex: the file-request door. Everything happens in RunRequestSession.
#include "door/command_line.h"
#include "door/request_session.h"
#include "door/session_flow.h"
#include "doorlib/library.h"
#include "platform/dos/program.h"
#include "platform/host/command_output.h"
#include "platform/machine.h"
#include "platform/start.h"

int main(int argc, char** argv) {
  // Help and version touch nothing: no screen, no line, no files.
  if (const auto answer = CommandLineAnswer(argc, argv)) {
    return platform::PrintForExit(*answer);
  }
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
