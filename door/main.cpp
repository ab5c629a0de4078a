// vorthanex: the file-request door. Everything happens in RunRequestSession.
#include <cstdio>

#include "door/command_line.h"
#include "door/session_flow.h"
#include "platform/program.h"

int main(int argc, char** argv) {
  // Help and version touch nothing: no screen, no line, no files.
  if (const auto answer = CommandLineAnswer(argc, argv)) {
    std::fputs(answer->c_str(), stdout);
    return 0;
  }
  platform::ProgramStart(argc, argv);
  RunRequestSession();
}
