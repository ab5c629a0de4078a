// The key wait: a key from the caller or the sysop, under the inactivity and time limits.
#include "doorlib/input.h"

#include <string_view>

#include "doorlib/bound_state.h"
#include "doorlib/input_state.h"
#include "doorlib/output.h"
#include "doorlib/serial.h"
#include "doorlib/session.h"
#include "doorlib/session_lost.h"
#include "doorlib/statusline.h"
#include "doorlib/sysopkeys.h"
#include "doorlib/timelimits.h"
#include "platform/dos/program.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "platform/pc/keyboard.h"

namespace {

constexpr uint32_t kExpiryPauseMs = 1000;
constexpr platform::PcColour kExpiryForeground = platform::PcColour::kYellow;
constexpr platform::PcColour kExpiryBackground = platform::PcColour::kBlack;

constexpr std::string_view kInactivityMessage = "Keyboard input time has expired!";
constexpr std::string_view kTimeUsedMessage = "Sorry, your time has expired!";

[[noreturn]] void EndSessionWith(std::string_view message) {
  PortFinalOutput();  // a caller who stopped reading cannot hold the end
  DoorSetColor(kExpiryForeground, kExpiryBackground);
  DoorWriteLn();
  DoorWriteLn(message);
  platform::DelayMs(kExpiryPauseMs);
  platform::NoteEndReason(message);
  platform::ProgramExit(0);
}

// One pass's clock bookkeeping while nobody types.
struct QuietWatch {
  MinutePeriod period;
  int quiet_periods = 0;

  // One iteration of the wait: counts a quiet period once more than a minute
  // has passed, and ends the session on the third or when the time is up.
  void Check() {
    if (period.Over()) {
      DoorStatusLine(false);
      period.Restart();
      if (++quiet_periods == kQuietPeriodsBeforeDrop) EndSessionWith(kInactivityMessage);
    }
    if (DoorMinutesLeft() < 1) EndSessionWith(kTimeUsedMessage);
  }
};

ReadKeyState& State() { return LibraryState<ReadKeyState>(); }

void IdleStep(const QuietWatch& watch) {
  if (State().idle_step) {
    State().idle_step();
  } else {
    platform::WaitForEvent(MsUntilKeyWaitCheck(watch.period));
  }
}

// Waits until a local key or, in a remote session, a caller's byte is
// waiting; true for a local key, which has priority over the caller. Bytes
// the line delivered before it hung up are taken before the carrier counts.
bool WaitForLocalKey(QuietWatch& watch) {
  for (;;) {
    if (platform::KeyPressed()) return true;
    if (Remote() && PortHasInput()) return platform::KeyPressed();
    // A caller who hung up, or a local console whose terminal went away, is
    // met in the wait itself, not three minutes later by the inactivity limit.
    EndIfSessionLost();
    watch.Check();
    IdleStep(watch);
  }
}

}  // namespace

uint8_t DoorReadKey() {
  for (;;) {
    QuietWatch watch;
    DoorStatusLine(false);
    // What the caller typed before the line dropped is still the caller's.
    if (!(Remote() && PortHasInput())) EndIfSessionLost();
    if (!WaitForLocalKey(watch)) return PortRead();
    const uint8_t key = DoorSysopKey();
    if (key != 0) return key;
    // A sysop function key was acted on: a fresh pass, limits counted anew.
  }
}

void DoorWatchTimeWhileSending() {
  if (DoorMinutesLeft() < 1) EndSessionWith(kTimeUsedMessage);
}
