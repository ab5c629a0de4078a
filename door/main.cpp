// vorthanex: the file-request door. Everything happens in RunRequestSession.
#include "door/command_line.h"
#include "door/session_flow.h"
#include "platform/dos/program.h"
#include "platform/host/command_output.h"
#include "platform/machine.h"
#include "platform/start.h"

int main(int argc, char** argv) {
  // Help and version touch nothing: no screen, no line, no files.
  if (const auto answer = CommandLineAnswer(argc, argv)) {
    return platform::PrintForExit(*answer);
  }
  // The PC and its DOS, for the whole run: it outlives the exit chain, which
  // runs from exit() before statics are destroyed.
  static platform::Machine machine;
  platform::ProgramStart(argc, argv);
  platform::RunProgram(RunRequestSession);
}
