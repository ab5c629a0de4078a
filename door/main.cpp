// vorthanex: the file-request door. Everything happens in RunRequestSession.
#include "door/command_line.h"
#include "door/session_flow.h"
#include "platform/host/command_output.h"
#include "platform/dos/program.h"
#include "platform/start.h"

int main(int argc, char** argv) {
  // Help and version touch nothing: no screen, no line, no files.
  if (const auto answer = CommandLineAnswer(argc, argv)) {
    return platform::PrintForExit(*answer);
  }
  platform::ProgramStart(argc, argv);
  RunRequestSession();
}
