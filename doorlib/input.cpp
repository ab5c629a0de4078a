#include "doorlib/input.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "doorlib/output.h"
#include "doorlib/serial.h"
#include "doorlib/session.h"
#include "doorlib/statusline.h"
#include "platform/pc/clock.h"
#include "platform/host/doorlog.h"
#include "platform/pc/idle.h"
#include "platform/pc/keyboard.h"
#include "platform/dos/program.h"

namespace {

constexpr int32_t kSecondsPerDay = 86400;
constexpr int32_t kQuietPeriodSeconds = 60;  // a period is over once more than this has passed
constexpr int kQuietPeriodsBeforeDrop = 3;
constexpr uint32_t kExpiryPause_ms = 1000;
constexpr int kExpiryForeground = 14;  // yellow
constexpr int kExpiryBackground = 0;   // black

constexpr std::string_view kInactivityMessage = "Keyboard input time has expired!";
constexpr std::string_view kTimeUsedMessage = "Sorry, your time has expired!";

int32_t SecondsOfDay(uint16_t hour, uint16_t minute, uint16_t second) {
  return hour * 3600 + minute * 60 + second;
}

[[noreturn]] void EndSessionWith(std::string_view message) {
  DoorSetColor(kExpiryForeground, kExpiryBackground);
  DoorWriteLn();
  DoorWriteLn(message);
  platform::DelayMs(kExpiryPause_ms);
  platform::NoteEndReason(message);
  platform::ProgramExit(0);
}

bool Remote() { return DoorSession.BaudRate != 0; }

int32_t SessionStartSecondOfDay() {
  return SecondsOfDay(DoorSession.StartHour, DoorSession.StartMinute, DoorSession.StartSecond);
}

// One pass's clock bookkeeping while nobody types.
struct QuietWatch {
  int32_t reference = SecondsOfDayNow();
  int quiet_periods = 0;

  // One iteration of the wait: counts a quiet period once more than a minute
  // has passed, and ends the session on the third or when the time is up.
  void Check() {
    if (ElapsedSeconds(reference, SecondsOfDayNow()) > kQuietPeriodSeconds) {
      DoorStatusLine(false);
      reference = SecondsOfDayNow();
      if (++quiet_periods == kQuietPeriodsBeforeDrop) EndSessionWith(kInactivityMessage);
    }
    if (DoorMinutesLeft() < 1) EndSessionWith(kTimeUsedMessage);
  }

  // The next moment Check has something to do: the second that ends the
  // quiet period, or the one at which the minutes left reach none.
  uint32_t MsUntilNextCheck() const {
    const uint32_t quiet_over = MsUntilSecondOfDay(reference + kQuietPeriodSeconds + 1);
    const int32_t time_up = SessionStartSecondOfDay() + DoorSession.MinutesLeft * 60;
    // Never 0: Check has just acted on this very moment, and a wait of 0 would spin.
    return std::max<uint32_t>(1, std::min(quiet_over, MsUntilSecondOfDay(time_up)));
  }
};

struct ReadKeyState {
  std::function<void()> idle_step;  // empty: platform::WaitForEvent until the next check
};
ReadKeyState read_key;

void IdleStep(const QuietWatch& watch) {
  if (read_key.idle_step) {
    read_key.idle_step();
  } else {
    platform::WaitForEvent(watch.MsUntilNextCheck());
  }
}

// A caller who hung up is met in the wait itself, not three minutes later
// when the inactivity limit would end the session.
void EndIfCarrierLost() {
  if (Remote() && !CarrierPresent()) platform::ProgramExit(0);
}

// Waits until a local key or, in a remote session, a caller's byte is
// waiting; true for a local key, which has priority over the caller.
bool WaitForLocalKey(QuietWatch& watch) {
  for (;;) {
    if (platform::KeyPressed()) return true;
    if (Remote() && PortHasInput()) return platform::KeyPressed();
    EndIfCarrierLost();
    watch.Check();
    IdleStep(watch);
  }
}

}  // namespace

int32_t SecondsOfDayNow() {
  const platform::TimeOfDay now = platform::GetTime();
  return SecondsOfDay(now.hour, now.minute, now.second);
}

int32_t ElapsedSeconds(int32_t from, int32_t to) {
  return to >= from ? to - from : to + kSecondsPerDay - from;
}

uint32_t MsUntilSecondOfDay(int64_t second) {
  constexpr int64_t kMsPerDay = int64_t{kSecondsPerDay} * 1000;
  const platform::TimeOfDay now = platform::GetTime();
  const int64_t now_ms = int64_t{SecondsOfDay(now.hour, now.minute, now.second)} * 1000 + now.hundredths * 10;
  const int64_t target_ms = (second % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay * 1000;
  return static_cast<uint32_t>(((target_ms - now_ms) % kMsPerDay + kMsPerDay) % kMsPerDay);
}

uint8_t DoorReadKey() {
  for (;;) {
    QuietWatch watch;
    DoorStatusLine(false);
    EndIfCarrierLost();
    if (!WaitForLocalKey(watch)) return PortRead();
    const uint8_t key = DoorSysopKey();
    if (key != 0) return key;
    // A sysop function key was acted on: a fresh pass, limits counted anew.
  }
}

void SetReadKeyIdleStepForTest(std::function<void()> step) { read_key.idle_step = std::move(step); }

int16_t DoorMinutesOn() {
  return static_cast<int16_t>(ElapsedSeconds(SessionStartSecondOfDay(), SecondsOfDayNow()) / 60);
}

int16_t DoorMinutesLeft() { return static_cast<int16_t>(DoorSession.MinutesLeft - DoorMinutesOn()); }
