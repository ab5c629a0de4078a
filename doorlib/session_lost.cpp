// Ending the session when no key can come again: the carrier or the console gone.
#include "doorlib/session_lost.h"

#include "doorlib/serial.h"
#include "doorlib/session.h"
#include "platform/dos/program.h"
#include "platform/pc/keyboard.h"

void EndIfSessionLost() {
  if (Remote()) {
    // Keys that came before the hang-up are read first.
    if (!CarrierPresent() && !PortInputArriving()) platform::ProgramExit(0);  // DoorExit logs the lost carrier
    return;
  }
  if (!platform::LocalKeyboardPresent()) {
    platform::NoteEndReason("console input ended");
    platform::ProgramExit(0);
  }
}
