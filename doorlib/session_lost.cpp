#include "doorlib/session_lost.h"

#include "doorlib/serial.h"
#include "doorlib/session.h"
#include "platform/dos/program.h"
#include "platform/pc/keyboard.h"

void EndIfSessionLost() {
  if (Remote()) {
    if (!CarrierPresent()) platform::ProgramExit(0);  // DoorExit logs the lost carrier
    return;
  }
  if (!platform::LocalKeyboardPresent()) {
    platform::NoteEndReason("console input ended");
    platform::ProgramExit(0);
  }
}
