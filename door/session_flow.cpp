#include "door/session_flow.h"

#include "doorlib/input.h"
#include "doorlib/output.h"
#include "doorlib/session.h"
#include "platform/program.h"

void RunRequestSession() {
  DoorStart();
  DoorSession.DoorName = "FILE ORDERING";
  DoorClrScr();
  for (;;) {
    uint8_t key = DoorReadKey();
    if (key == 'Q' || key == 'q') EndSession();
    DoorWrite(std::string(1, static_cast<char>(key)));
  }
}

void EndSession() { platform::ProgramExit(0); }
