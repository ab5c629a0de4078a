// Acting on the sysop's keys at the local console.
#include "doorlib/sysopkeys.h"

#include "doorlib/chatshell.h"
#include "doorlib/session.h"
#include "doorlib/statusline.h"
#include "platform/dos/program.h"
#include "platform/pc/keyboard.h"

namespace {

constexpr int16_t kMinutesPerSysopKey = 5;

void ChangeMinutesLeft(int16_t minutes) {
  DoorSession().MinutesLeft = static_cast<int16_t>(DoorSession().MinutesLeft + minutes);
  DoorStatusLine(false);
}

}  // namespace

uint8_t DoorSysopKey() {
  const uint8_t key = platform::ReadKey();
  if (key != 0) return key;
  switch (platform::ReadKey()) {
    case platform::scan::kAltD: DoorShell(); break;
    case platform::scan::kF6: ChangeMinutesLeft(-kMinutesPerSysopKey); break;
    case platform::scan::kF7: ChangeMinutesLeft(kMinutesPerSysopKey); break;
    case platform::scan::kF9: platform::NoteEndReason("sysop pressed F9"); platform::ProgramExit(0);
    case platform::scan::kF10:
      if (!DoorSession().InChat) DoorChat(DoorSysopKey);
      break;
    case platform::scan::kHome:
      DoorSession().StatusHelpShown = !DoorSession().StatusHelpShown;
      DoorStatusLine(true);
      break;
    default: break;
  }
  return 0;
}
