#include "doorlib/input.h"

#include "doorlib/timelimits.h"
#include "doorlib_test.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "platform/pc/keyboard.h"
#include "support/doorlib/idle_steps.h"
#include "support/keyboard_script.h"
#include "support/virtual_clock.h"

namespace {

constexpr char kInactivityMessage[] = "Keyboard input time has expired!";
constexpr char kTimeUsedMessage[] = "Sorry, your time has expired!";
constexpr uint8_t kYellowOnBlack = 0x0E;

class ReadKeyTest : public DoorlibTest {
 protected:
  void SetUp() override {
    DoorlibTest::SetUp();
    UseApplicationWindow();
    DoorSession().MinutesLeft = 600;  // only the inactivity limit matters unless a test says so
    StartDoorNow();
  }

  static void StartDoorNow() {
    const platform::TimeOfDay now = platform::GetTime();
    DoorSession().StartHour = now.hour;
    DoorSession().StartMinute = now.minute;
    DoorSession().StartSecond = now.second;
  }
  static void StartClockAt(uint16_t hour, uint16_t minute, uint16_t second) {
    test_support::UseVirtualClock({hour, minute, second, 0});
    StartDoorNow();
  }

  // The door started `minutes_on` minutes before 12:00:00, the clock's time now.
  static void StartedMinutesAgo(uint16_t minutes_on, int16_t minutes_left) {
    test_support::UseVirtualClock({12, 0, 0, 0});
    DoorSession().StartHour = 11;
    DoorSession().StartMinute = static_cast<uint16_t>(60 - minutes_on);
    DoorSession().StartSecond = 0;
    DoorSession().MinutesLeft = minutes_left;
  }

  // From the next wait on, `action` runs once, when `seconds` have passed since now.
  static void AtSecondsFromNow(int32_t seconds, const std::function<void()>& action) {
    const int32_t from = SecondsOfDayNow();
    test_support::SetReadKeyIdleStep([from, seconds, action, done = false]() mutable {
      platform::ReleaseTimeSlice();
      if (!done && ElapsedSeconds(from, SecondsOfDayNow()) >= seconds) {
        done = true;
        action();
      }
    });
  }

  // Reads keys until the program ends; gives the seconds that took.
  static int32_t SecondsUntilDrop() {
    const int32_t from = SecondsOfDayNow();
    EXPECT_EQ(ExitCodeOf([] { DoorReadKey(); }), 0);
    return ElapsedSeconds(from, SecondsOfDayNow());
  }

  // The expiry message in yellow on black after an empty line, cursor from row 1.
  static void ExpectEndMessage(const std::string& message) {
    EXPECT_EQ(RowText(1), "");
    EXPECT_EQ(RowText(2), message);
    EXPECT_EQ(AttributeAt(1, 2), kYellowOnBlack);
  }
};

TEST(ElapsedSecondsTest, WrapsOnceAtMidnight) {
  struct Case {
    int32_t from, to, elapsed;
  } const cases[] = {
      {0, 0, 0},
      {100, 161, 61},
      {86370, 40, 70},  // 23:59:30 to 00:00:40
      {10, 5, 86395},
  };
  for (const Case& c : cases) EXPECT_EQ(ElapsedSeconds(c.from, c.to), c.elapsed) << c.from << "->" << c.to;
}

TEST_F(ReadKeyTest, MinutesOnAcrossMidnight) {
  DoorSession().StartHour = 23;
  DoorSession().StartMinute = 50;
  DoorSession().MinutesLeft = 45;
  test_support::UseVirtualClock({0, 20, 59, 0});
  EXPECT_EQ(DoorMinutesOn(), 30);
  EXPECT_EQ(DoorMinutesLeft(), 15);
}

TEST_F(ReadKeyTest, SilentCallerDroppedAfterThreeQuietPeriods) {
  // Three periods of 61 clock seconds, then the 1000 ms pause.
  EXPECT_EQ(SecondsUntilDrop(), 184);
  ExpectEndMessage(kInactivityMessage);
  // The third period's refresh came before the message.
  EXPECT_EQ(ScreenText(66, 24, 14), "Time On  :   3");
}

TEST_F(ReadKeyTest, QuietPeriodsCountAcrossMidnight) {
  StartClockAt(23, 59, 0);
  EXPECT_EQ(SecondsUntilDrop(), 184);
  ExpectEndMessage(kInactivityMessage);
}

TEST_F(ReadKeyTest, KeyInThirdPeriodIsReturnedAndNextCallCountsAfresh) {
  AtSecondsFromNow(150, [] { test_support::ScriptKeys("x"); });
  EXPECT_EQ(DoorReadKey(), 'x');
  test_support::SetReadKeyIdleStep({});
  EXPECT_EQ(SecondsUntilDrop(), 184);
}

TEST_F(ReadKeyTest, SysopKeyAfterTwoPeriodsRestartsTheCount) {
  const int32_t from = SecondsOfDayNow();
  AtSecondsFromNow(130, [] { test_support::ScriptExtendedKey(platform::scan::kF7); });
  EXPECT_EQ(ExitCodeOf([] { DoorReadKey(); }), 0);
  // 130 s before F7, then three full periods and the pause.
  EXPECT_EQ(ElapsedSeconds(from, SecondsOfDayNow()), 130 + 184);
  EXPECT_EQ(DoorSession().MinutesLeft, 605);
  ExpectEndMessage(kInactivityMessage);
}

TEST_F(ReadKeyTest, TimeUsedUpEndsTheSessionInTheFirstIteration) {
  StartedMinutesAgo(31, 30);
  test_support::ScriptKeys("k");
  EXPECT_EQ(DoorReadKey(), 'k') << "a waiting key comes before the time check";
  EXPECT_EQ(SecondsUntilDrop(), 1);
  ExpectEndMessage(kTimeUsedMessage);
}

TEST_F(ReadKeyTest, TakingTimeBelowTheMinutesUsedEndsTheNextPass) {
  StartedMinutesAgo(1, 6);
  test_support::ScriptExtendedKey(platform::scan::kF6);
  EXPECT_EQ(SecondsUntilDrop(), 1);
  EXPECT_EQ(DoorSession().MinutesLeft, 1);
  ExpectEndMessage(kTimeUsedMessage);
}

TEST_F(ReadKeyTest, KeyWaitingAfterFunctionKeyIsReturnedBeforeTheTimeCheck) {
  StartedMinutesAgo(1, 6);
  test_support::ScriptExtendedKey(platform::scan::kF6);
  test_support::ScriptKeys("a");
  EXPECT_EQ(DoorReadKey(), 'a');
  EXPECT_EQ(DoorSession().MinutesLeft, 1);
}

TEST_F(ReadKeyTest, ExtendedKeysAreConsumedAndNeverReturned) {
  test_support::ScriptExtendedKey(platform::scan::kF1);
  test_support::ScriptExtendedKey(platform::scan::kHome);
  test_support::ScriptKeys("q");
  EXPECT_EQ(DoorReadKey(), 'q');
  EXPECT_TRUE(DoorSession().StatusHelpShown);
  EXPECT_EQ(test_support::ScriptedKeysLeft(), 0u);
}

// The wait sleeps until the next moment the loop has something to check, so
// each limit falls on the very millisecond the seconds clock reaches it, and
// a silent caller costs about one wake-up a second, not one a tick.
TEST_F(ReadKeyTest, WaitsWakeAtTheLimitsOwnMomentsAboutOnceASecond) {
  struct Case {
    const char* name;
    platform::TimeOfDay start;
    int16_t minutes_left;
    uint64_t ms_until_the_end;  // the 1000 ms pause after the message included
    const char* message;
  } const cases[] = {
      // The quiet periods end when the seconds reach 12:01:01, 12:02:02, 12:03:03.
      {"inactivity from a part second", {12, 0, 0, 70}, 600, 182'300 + 1000, kInactivityMessage},
      {"inactivity across midnight", {23, 59, 30, 40}, 600, 182'600 + 1000, kInactivityMessage},
      // Started at 11:58:30 with 3 minutes: none left at 12:01:30.
      {"time limit at its minute", {12, 0, 0, 50}, 3, 89'500 + 1000, kTimeUsedMessage},
      {"time limit across midnight", {23, 59, 0, 0}, 3, 90'000 + 1000, kTimeUsedMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::UseVirtualClock(c.start);
    const int32_t started = (SecondsOfDayNow() - 90 + 86400) % 86400;
    DoorSession().StartHour = static_cast<uint16_t>(started / 3600);
    DoorSession().StartMinute = static_cast<uint16_t>(started / 60 % 60);
    DoorSession().StartSecond = static_cast<uint16_t>(started % 60);
    DoorSession().MinutesLeft = c.minutes_left;
    if (c.minutes_left == 600) StartDoorNow();
    const uint64_t from_ms = platform::MonotonicMs();
    const uint64_t waits_before = platform::WaitsBlockedSoFar();
    EXPECT_EQ(ExitCodeOf([] { DoorReadKey(); }), 0);
    const uint64_t took_ms = platform::MonotonicMs() - from_ms;
    EXPECT_EQ(took_ms, c.ms_until_the_end);
    EXPECT_LE(platform::WaitsBlockedSoFar() - waits_before, took_ms / 1000 + 2);
    ExpectEndMessage(c.message);
    platform::ClrScr();
  }
}

// The wall clock set back or forward while the caller waits (the sysop, NTP,
// daylight saving's end) neither ends a session early nor lengthens it: a
// one-minute session ends at its minute, a silent caller of a long one after
// three quiet periods, and the status line's minutes stay as they were.
TEST_F(ReadKeyTest, SettingTheWallClockChangesNeitherLimit) {
  struct Case {
    const char* name;
    platform::TimeOfDay start;
    int32_t step_after_seconds;
    int64_t step_ms;
  } const cases[] = {
      {"back an hour", {12, 0, 0, 0}, 20, -3'600'000},
      {"back 40 s", {12, 0, 0, 0}, 20, -40'000},
      {"forward an hour", {12, 0, 0, 0}, 20, 3'600'000},
      {"forward 40 s", {12, 0, 0, 0}, 20, 40'000},
      {"back across midnight", {0, 0, 5, 0}, 20, -60'000},
      {"forward across midnight", {23, 59, 30, 0}, 20, 60'000},
      {"a daylight-saving fall-back at 02:00", {1, 59, 30, 0}, 30, -3'600'000},
  };
  struct Limit {
    int16_t minutes_left;
    uint64_t ms_until_the_end;  // the 1000 ms pause after the message included
    const char* message;
  } const limits[] = {{1, 61'000, kTimeUsedMessage}, {600, 184'000, kInactivityMessage}};
  for (const Case& c : cases) {
    for (const Limit& limit : limits) {
      SCOPED_TRACE(std::string(c.name) + ", " + limit.message);
      StartClockAt(c.start.hour, c.start.minute, c.start.second);
      DoorSession().MinutesLeft = limit.minutes_left;
      AtSecondsFromNow(c.step_after_seconds, [&c, &limit] {
        platform::StepVirtualWallClockMs(c.step_ms);
        EXPECT_EQ(DoorMinutesOn(), 0);
        EXPECT_EQ(DoorMinutesLeft(), limit.minutes_left);
      });
      const uint64_t from_ms = platform::MonotonicMs();
      EXPECT_EQ(ExitCodeOf([] { DoorReadKey(); }), 0);
      const uint64_t took_ms = platform::MonotonicMs() - from_ms;
      // The idle step waits a tick at a time: the end comes within one.
      EXPECT_GE(took_ms, limit.ms_until_the_end);
      EXPECT_LT(took_ms, limit.ms_until_the_end + platform::kBiosTickMs);
      ExpectEndMessage(limit.message);
      platform::ClrScr();
    }
  }
}

TEST(MsUntilSecondOfDayTest, CountsFromThePartSecondAndWrapsAtMidnight) {
  struct Case {
    platform::TimeOfDay now;
    int64_t second;
    uint32_t ms;
  } const cases[] = {
      {{12, 0, 0, 0}, 12 * 3600 + 61, 61'000}, {{12, 0, 0, 70}, 12 * 3600 + 61, 60'300},
      {{23, 59, 59, 50}, 86400, 500},                                             // the next midnight
      {{23, 59, 59, 50}, 86400 + 30, 30'500},  {{0, 0, 10, 0}, -10, 86'380'000},  // a moment before midnight: tonight's
      {{12, 0, 0, 0}, 12 * 3600, 0},
  };
  for (const Case& c : cases) {
    test_support::UseVirtualClock(c.now);
    EXPECT_EQ(MsUntilSecondOfDay(c.second), c.ms) << c.second;
  }
}

TEST_F(ReadKeyTest, EveryCallRefreshesTheStatusLine) {
  platform::AdvanceVirtualClockMs(125'000);
  test_support::ScriptKeys("z");
  DoorReadKey();
  EXPECT_EQ(ScreenText(66, 24, 14), "Time On  :   2");
  EXPECT_EQ(ScreenText(66, 25, 14), "Time Left :598");
}

}  // namespace
