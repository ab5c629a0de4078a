// vorthanex: the file-request door. Everything happens in RunRequestSession.
#include "door/session_flow.h"
#include "platform/program.h"

int main(int argc, char** argv) {
  platform::ProgramStart(argc, argv);
  RunRequestSession();
}
