// Chat with the caller and the sysop's shell, with the screen saves both need.
#include "doorlib/chatshell.h"

#include <array>
#include <cstring>
#include <string>

#include "doorlib/bound_state.h"
#include "doorlib/chatshell_state.h"
#include "doorlib/output.h"
#include "doorlib/serial.h"
#include "doorlib/session.h"
#include "doorlib/session_lost.h"
#include "doorlib/statusline.h"
#include "doorlib/timelimits.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/dosnames.h"
#include "platform/dos/program.h"
#include "platform/host/shell.h"
#include "platform/pc/cga_ports.h"
#include "platform/pc/clock.h"
#include "platform/pc/escape_sequence.h"
#include "platform/pc/idle.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/portio.h"
#include "platform/pc/text_attribute.h"
#include "platform/pc/video.h"

namespace {

constexpr uint8_t kCgaBlankedMode = 0x25;

constexpr int kRowBytes = platform::kScreenColumns * 2;
constexpr int kLastColumn = platform::kScreenColumns;
// Columns 79 and 80 of row 23 are never repainted: a character in column 80
// of the window's last row would scroll both screens, and the blank and
// backspace written after the repaint land in column 79.
constexpr int kLastRepaintedColumnOfLastRow = 78;

using platform::PcColour;
constexpr PcColour kChatNoticeColour = PcColour::kLightMagenta;
constexpr PcColour kSysopChatColour = PcColour::kWhite;
constexpr PcColour kCallerChatColour = PcColour::kLightCyan;
constexpr PcColour kShellNoticeColour = PcColour::kYellow;
constexpr char kChatEnteredText[] = "Chat mode entered..........";
constexpr char kChatEndedText[] = "Chat mode ended..........";
constexpr char kShellNoticeText[] = "Your sysop has dropped to DOS.....";
constexpr char kShellLocalText[] = "Type EXIT to return to the door.....";
constexpr uint32_t kChatEndedPauseMs = 1000;

constexpr uint8_t kEnter = 13;
constexpr uint8_t kBlank = 32;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDelete = 127;  // what most terminals send for their Backspace key

ChatShellState& State() { return LibraryState<ChatShellState>(); }

// On a CGA, touching video memory outside the retrace leaves snow on the
// screen: wait for the retrace and blank the display for the copy.
void BlankDisplayForCopy() {
  if (!platform::SnowCheck()) return;
  while ((platform::inb(platform::kCgaStatusPort) & platform::kCgaVerticalRetrace) == 0) {
  }
  platform::outb(platform::kCgaModeControlPort, kCgaBlankedMode);
}

void UnblankDisplay() {
  if (!platform::SnowCheck()) return;
  platform::outb(platform::kCgaModeControlPort,
                 *platform::RealModePointer(platform::kBiosDataSegment, platform::kBdaModeControl));
}

enum class CopyDirection { kToBuffer, kToScreen };

void CopyRectangle(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint8_t* buffer,
                   CopyDirection direction) {
  const int width_bytes = (right - left + 1) * 2;
  const int rows = bottom - top + 1;
  uint16_t video_offset = static_cast<uint16_t>((top - 1) * kRowBytes + (left - 1) * 2);
  BlankDisplayForCopy();
  for (int row = 0; row < rows; ++row) {
    uint8_t* video = platform::RealModePointer(DoorSession().VideoSegment, video_offset);
    uint8_t* line = buffer + row * width_bytes;
    if (direction == CopyDirection::kToBuffer) {
      std::memcpy(line, video, width_bytes);
    } else {
      std::memcpy(video, line, width_bytes);
    }
    video_offset = static_cast<uint16_t>(video_offset + kRowBytes);
  }
  UnblankDisplay();
}

void WriteChar(uint8_t ch) { DoorWrite(std::string(1, static_cast<char>(ch))); }

uint8_t CharacterAt(const uint8_t* line, int column) { return line[(column - 1) * 2]; }

// The column of the last blank in columns 2-79 of a line copy, or 0. A blank
// in column 1 does not count: moving the whole row down would gain nothing.
int LastBlankColumn(const uint8_t* line) {
  for (int column = kLastColumn - 1; column >= 2; --column) {
    if (CharacterAt(line, column) == kBlank) return column;
  }
  return 0;
}

struct SavedPlace {
  int column, row, foreground, background;
};

SavedPlace RememberPlace() { return {platform::WhereX(), platform::WhereY(), DoorGetFore(), DoorGetBack()}; }

// Both screens cleared and rows 1-23 drawn again from a saved screen, then
// the colours and (with ANSI) the cursor as they were.
void RepaintBothScreens(const uint8_t* saved_screen, const SavedPlace& place) {
  DoorSetColor(place.foreground, place.background);
  DoorClrScr();
  DoorRepaint(saved_screen);
  DoorSetColor(place.foreground, place.background);
  DoorWrite(" \b");
  DoorGotoXY(static_cast<int16_t>(place.column), static_cast<int16_t>(place.row));
}

// Backspace from either side rubs out the character before the cursor on
// both screens: a lone BS would blank it on the sysop's screen only (the
// caller's terminal just moves its cursor), so it goes as BS, blank, BS. In
// column 1 it does nothing, as BS does on the sysop's screen.
void RubOut() {
  if (platform::WhereX() > 1) DoorWrite("\b \b");
}

// A character typed by either side, Esc and function keys already sorted out.
void ShowTyped(uint8_t ch) {
  switch (ch) {
    case kEnter:
      DoorWriteLn();
      DoorWriteLn();
      break;
    case kBackspace:
    case kDelete: RubOut(); break;
    case kBlank: WriteChar(ch); break;
    default: ChatPutChar(ch); break;
  }
}

// Until a key from either side, a hang-up, or the second of the next status refresh.
void GiveAwayTimeSlice(const MinutePeriod& refresh) {
  if (State().idle_step) {
    State().idle_step();
  } else {
    platform::WaitForEvent(MsUntilPeriodCheck(refresh));
  }
}

// One pass per key from either side, until the sysop's Esc. Returns at the
// Esc; a lost carrier or F9 ends the program from inside.
void RunChatLoop(uint8_t (*sysop_key)()) {
  MinutePeriod refresh;
  for (;;) {
    EndIfSessionLost();
    if (refresh.Over()) {
      DoorStatusLine(false);
      refresh.Restart();
    }
    if (platform::KeyPressed()) {
      DoorSetColor(kSysopChatColour, PcColour::kBlack);
      const uint8_t key = sysop_key();
      if (key == platform::kEsc) return;
      if (key != 0) ShowTyped(key);
    }
    if (Remote() && PortHasInput()) {
      DoorSetColor(kCallerChatColour, PcColour::kBlack);
      ShowTyped(PortRead());  // the caller's Esc and 0 are text like any other byte
    }
    GiveAwayTimeSlice(refresh);
  }
}

}  // namespace

void DoorSaveScreen(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint8_t* buffer) {
  CopyRectangle(left, top, right, bottom, buffer, CopyDirection::kToBuffer);
}

void DoorRestoreScreen(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, const uint8_t* buffer) {
  // The copy only reads the buffer in this direction.
  CopyRectangle(left, top, right, bottom, const_cast<uint8_t*>(buffer), CopyDirection::kToScreen);
}

void ChatPutChar(uint8_t ch) {
  if (platform::WhereX() != kLastColumn) {
    WriteChar(ch);
    return;
  }
  // The cursor is in column 80: the row before it is the word being typed.
  const uint16_t row = static_cast<uint16_t>(platform::CursorOnScreen().row);
  uint8_t* line = State().ChatLine.data();
  DoorSaveScreen(1, row, kLastColumn - 1, row, line);
  const int blank = LastBlankColumn(line);
  if (blank == 0) {
    WriteChar(ch);  // one long word: both screens wrap it by themselves
    return;
  }
  const int word_length = (kLastColumn - 1) - blank;
  for (int i = 0; i < word_length; ++i) DoorWrite("\b \b");
  DoorWriteLn(" ");
  for (int column = blank + 1; column < kLastColumn; ++column) WriteChar(CharacterAt(line, column));
  WriteChar(ch);
}

void DoorRepaint(const uint8_t* saved_screen) {
  uint8_t last_attribute = 0;
  for (int row = 1; row <= kApplicationBottomRow; ++row) {
    const int last_column = row == kApplicationBottomRow ? kLastRepaintedColumnOfLastRow : kLastColumn;
    for (int column = 1; column <= last_column; ++column) {
      const uint8_t* cell = saved_screen + (row - 1) * kRowBytes + (column - 1) * 2;
      if (DoorSession().AnsiEnabled && cell[1] != last_attribute) {
        last_attribute = cell[1];
        DoorWrite(AnsiColorString(last_attribute));
      }
      WriteChar(cell[0]);
    }
  }
}

void DoorChat(uint8_t (*sysop_key)()) {
  DoorSession().InChat = true;
  const SavedPlace place = RememberPlace();
  DoorSaveScreen(1, 1, platform::kScreenColumns, platform::kScreenRows, State().ChatScreen.data());

  DoorSetColor(kChatNoticeColour, PcColour::kBlack);
  DoorWriteLn();
  DoorWriteLn(kChatEnteredText);
  DoorWriteLn();
  RunChatLoop(sysop_key);
  DoorSession().InChat = false;

  DoorSetColor(kChatNoticeColour, PcColour::kBlack);
  DoorWriteLn();
  DoorWriteLn(kChatEndedText);
  platform::DelayMs(kChatEndedPauseMs);
  RepaintBothScreens(State().ChatScreen.data(), place);
}

void DoorShell() {
  const SavedPlace place = RememberPlace();
  DoorSaveScreen(1, 1, platform::kScreenColumns, platform::kScreenRows, State().ShellScreen.data());

  DoorSetColor(kShellNoticeColour, PcColour::kBlack);
  DoorWriteLn();
  DoorWriteLn(kShellNoticeText);
  const int drive = platform::CurrentDrive();
  const std::string directory = platform::CurrentDirectory();

  // The sysop's screen only: the caller keeps the notice.
  platform::SetTextAttr(platform::kLightGreyOnBlack);
  platform::ClrScr();
  platform::WriteTextLn(kShellLocalText);
  PortSendGathered();  // the caller has the notice while the shell runs
  platform::RunCommandInterpreter();

  platform::SelectDrive(drive);
  platform::CheckIo(platform::ChangeDirectory(directory), directory);
  DoorRestoreScreen(1, 1, platform::kScreenColumns, platform::kScreenRows, State().ShellScreen.data());
  platform::GotoXY(place.column, place.row);
  RepaintBothScreens(State().ShellScreen.data(), place);
}
