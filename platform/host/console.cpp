// The local console on the sysop's terminal: plain lines until the screen is
// first cleared, then video memory drawn by the renderer; keys read in raw mode.
#include "platform/host/console.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/host/console_state.h"
#include "platform/host/keydecoder.h"
#include "platform/host/locale_text.h"
#include "platform/host/terminalrenderer.h"
#include "platform/host/terminfo.h"
#include "platform/line/line_fd.h"
#include "platform/line/line_open.h"
#include "platform/pc/clock.h"
#include "platform/pc/cp437.h"
#include "platform/pc/idle.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine_state.h"
#include "platform/pc/video.h"

namespace platform {
namespace {

constexpr int kWriteWaitMs = 1000;        // a terminal that takes nothing for this long is given up
constexpr uint32_t kMostBellsAtOnce = 3;  // a burst of bells is not replayed in full

ConsoleState& State() { return MachineState<ConsoleState>(); }

// The handler stays installed past the Machine's end; then it does nothing.
void OnWindowChange(int) {
  if (ConsoleState* console = MachineStateIfMade<ConsoleState>()) console->size_changed = 1;
  WakeIdle();  // the wait sleeps until its own deadline: the repaint is at once
}

void WatchTerminalSize() {
  struct sigaction action {};
  action.sa_handler = OnWindowChange;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
}

// The renderer told the terminal's size; a terminal that does not say is taken as 80x25.
void ReadTerminalSize(int fd, TerminalRenderer& renderer) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    renderer.SetTerminalSize(kScreenRows, kScreenColumns);
  } else {
    renderer.SetTerminalSize(size.ws_row, size.ws_col);
  }
}

// The terminal row for a screen row the program leaves its cursor on.
int TerminalRowNear(const ScreenLayout& layout, int screen_row) {
  const int row = layout.TerminalRow(screen_row);
  return row != 0 ? row : std::max(layout.TerminalRow(kScreenRows) - 2, 1);
}

// Writes all of data, or gives up on a terminal that is gone or stuck.
void WriteAll(int fd, std::string_view data) {
  while (!data.empty() && fd >= 0) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, kWriteWaitMs) <= 0) return;
    } else {
      return;
    }
  }
}

// A descriptor that cannot be asked counts as the same: nothing is written twice.
bool SameOpenFile(int a, int b) {
  struct stat first {
  }, second{};
  if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0) return true;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void FlushLines() {
  ConsoleState& s = State();
  WriteAll(s.out_fd, s.lines);
  s.lines.clear();
}

// Before the first full clear the screen's text also goes out as plain lines.
void EchoToLines(uint8_t byte) {
  ConsoleState& s = State();
  const Cp437Control control = kCp437Controls[byte];
  switch (control) {
    case Cp437Control::kBell:
      s.lines += static_cast<char>(byte);
      ++s.bells_heard;
      break;
    case Cp437Control::kBackspace:
    case Cp437Control::kLineFeed:
    case Cp437Control::kCarriageReturn: s.lines += static_cast<char>(byte); break;
    default:
      // Plain lines are read in the reader's own locale, on a terminal as on
      // standard error: a BBS that runs the door on a pty in the C locale
      // shows its caller CP437 bytes, so "\xFE" must reach it as FEh, not as
      // the three bytes of the glyph's UTF-8.
      AppendCp437ForLocale(s.lines, byte);
      break;
  }
  if (control == Cp437Control::kLineFeed || control == Cp437Control::kBell) FlushLines();
}

void EnterRawMode() {
  ConsoleState& s = State();
  if (s.raw || !::isatty(s.in_fd) || ::tcgetattr(s.in_fd, &s.saved_modes) != 0) return;
  termios raw = s.saved_modes;
  // No echo, no line editing, no signal keys (Ctrl-C reads as byte 3), no flow
  // control; output processing stays as it was.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(s.in_fd, TCSANOW, &raw) == 0) s.raw = true;
}

void LeaveRawMode() {
  ConsoleState& s = State();
  if (!s.raw) return;
  ::tcsetattr(s.in_fd, TCSANOW, &s.saved_modes);
  s.raw = false;
}

void Begin(int in_fd, int out_fd, TerminalCaps caps, std::vector<KeySequence> keys) {
  ConsoleState& s = State();
  s = ConsoleState{};
  s.started = true;
  s.headless = false;
  s.in_fd = in_fd;
  s.out_fd = out_fd;
  s.reading = in_fd >= 0;
  for (KeySequence& k : FallbackKeySequences()) keys.push_back(std::move(k));
  s.decoder.emplace(std::move(keys));
  s.renderer.emplace(std::move(caps));
  ReadTerminalSize(out_fd, *s.renderer);
  // Said while the terminal still scrolls plain lines, so it stays readable.
  if (const std::string hidden = s.renderer->layout().Hidden(); !hidden.empty()) {
    s.lines += "This terminal is smaller than the 80x25 screen: " + hidden + " will not show.\r\n";
    FlushLines();
  }
  WatchTerminalSize();
  EnterRawMode();
  SetScreenEcho(EchoToLines);
}

void BeginHeadless() {
  ConsoleState& s = State();
  s = ConsoleState{};
  s.started = true;
  s.headless = true;
  s.out_fd = STDERR_FILENO;
  SetScreenEcho(EchoToLines);
}

void StopReading() {
  ConsoleState& s = State();
  if (!s.reading) return;
  s.reading = false;
}

bool ScreenOwned() {
  const ConsoleState& s = State();
  return s.started && !s.headless && WholeScreenCleared();
}

void AppendBells(std::string& out) {
  ConsoleState& s = State();
  const uint32_t rung = BellsRung();
  const uint32_t unheard = rung - s.bells_heard;
  for (uint32_t i = 0; i < unheard && i < kMostBellsAtOnce; ++i) out += '\a';
  s.bells_heard = rung;
}

// True when a COM port's line is the program's own stdin/stdout ("stdio",
// "fd:0,1"): those descriptors are then the caller's, and a console on them
// would take the caller's keys and draw the sysop's screen at the caller.
}  // namespace

void ConsoleStart() {
  const char* mode = std::getenv("DOOR_CONSOLE");
  const bool asked_headless = mode != nullptr && std::string_view(mode) == "none";
  if (asked_headless || !::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO) || AnyComLineOnStandardFds()) {
    BeginHeadless();
    return;
  }
  LoadTerminfo(STDOUT_FILENO);
  Begin(STDIN_FILENO, STDOUT_FILENO, TerminfoCaps(), TerminfoKeySequences());
}

void ConsoleStartOnFds(int in_fd, int out_fd) { Begin(in_fd, out_fd, TerminalCaps::Ansi(), {}); }

void ConsolePresent() {
  ConsoleState& s = State();
  if (!s.started || s.suspended) return;
  if (!s.lines.empty()) FlushLines();
  if (!ScreenOwned()) {
    s.bells_heard = BellsRung();
    return;
  }
  if (s.size_changed) {
    s.size_changed = 0;
    ReadTerminalSize(s.out_fd, *s.renderer);  // and the whole screen is drawn again
  }
  std::string out;
  s.renderer->Render(VideoMemory(), CursorFromShape(CursorOnScreen(), BiosGetCursorShape()), out);
  AppendBells(out);
  if (!out.empty()) WriteAll(s.out_fd, out);
}

void ConsoleRestore() {
  RestoreBorrowedTerminalModes();  // a caller's terminal on stdin
  ConsoleState& s = State();
  if (!s.started) return;
  ConsolePresent();
  if (ScreenOwned()) {
    const TerminalCaps& caps = s.renderer->caps();
    // The shell continues where the program left its cursor: the door's
    // exit leaves it in column 1 of row 24, flaglist in column 1 of row 10.
    const ScreenPosition at = CursorOnScreen();
    const int row = TerminalRowNear(s.renderer->layout(), at.row);
    WriteAll(s.out_fd, caps.reset + caps.show_cursor + caps.move(row, at.column));
  }
  LeaveRawMode();
  StopReading();
  s.started = false;  // the terminal is the shell's again: nothing more is drawn or read
}

void ConsoleLeaveCallersLine() {
  ConsoleState& s = State();
  if (!s.started || s.headless) return;
  LeaveRawMode();
  StopReading();
  BeginHeadless();
}

bool ConsoleHeadless() { return State().headless; }

bool ConsoleKeysCanCome() {
  const ConsoleState& s = State();
  return s.started && !s.headless && s.reading;
}

void ConsoleHeadlessLine(std::string_view line) {
  const ConsoleState& s = State();
  if (!s.started || !s.headless || !WholeScreenCleared()) return;  // the screen or the plain lines show it
  for (char byte : line) EchoToLines(static_cast<uint8_t>(byte));
  EchoToLines(13);
  EchoToLines(10);
}

void ConsoleFailureLine(std::string_view line) {
  const ConsoleState& s = State();
  if (!s.started || s.headless || SameOpenFile(s.out_fd, STDERR_FILENO)) return;  // the plain lines show it there
  std::string text;
  for (char byte : line) AppendCp437ForLocale(text, static_cast<uint8_t>(byte));
  text += '\n';
  WriteAll(STDERR_FILENO, text);
}

void ConsoleSuspend() {
  ConsoleState& s = State();
  if (!s.started || s.headless) return;
  ConsolePresent();
  if (ScreenOwned()) {
    // What the door wrote last (the shell's note to the sysop) stays above the cursor.
    const TerminalCaps& caps = s.renderer->caps();
    const ScreenPosition at = CursorOnScreen();
    const int row = TerminalRowNear(s.renderer->layout(), at.row);
    WriteAll(s.out_fd, caps.reset + caps.move(row, at.column) + caps.clear_to_end + caps.show_cursor);
  }
  LeaveRawMode();
  s.suspended = true;
}

void ConsoleResume() {
  ConsoleState& s = State();
  if (!s.started || s.headless) return;
  s.suspended = false;
  EnterRawMode();
  if (s.decoder) s.decoder->Reset();
  if (s.renderer) s.renderer->Invalidate();
  State().size_changed = 1;  // the sysop may have resized the terminal meanwhile
}

void ConsoleReadKeys(std::string& keys) {
  ConsoleState& s = State();
  if (!s.started || s.headless || s.suspended || !s.decoder) return;
  while (s.reading) {
    pollfd p{s.in_fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) break;
    char buffer[256];
    const ssize_t n = (p.revents & POLLIN) ? ::read(s.in_fd, buffer, sizeof buffer) : 0;
    if (n > 0) {
      s.decoder->Feed(std::string_view(buffer, static_cast<std::size_t>(n)), MonotonicMs(), keys);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      StopReading();  // the terminal is gone: no more keys, and no busy idle loop
    }
  }
  s.decoder->Flush(MonotonicMs(), keys);
}

void RegisterConsoleWithWait() {
  EventSource source;
  source.before_block = [](void*) { ConsolePresent(); };
  source.read_fd = [](void*) {
    const ConsoleState& s = State();
    return s.started && s.reading && !s.suspended ? s.in_fd : -1;
  };
  source.on_readable = [](void*) { TakeTypedKeys(); };
  source.ms_until_due = [](void*) { return ConsoleMsUntilKeyDecided(); };
  AddEventSource(source);
}

uint32_t ConsoleMsUntilKeyDecided() {
  const ConsoleState& s = State();
  if (!s.started || !s.decoder || !s.decoder->Pending()) return kNoKeyPending;
  return static_cast<uint32_t>(s.decoder->MsUntilDecided(MonotonicMs()));
}

void StopConsole() {
  ConsoleState& s = State();
  if (s.started) {
    LeaveRawMode();
    StopReading();
  }
  SetScreenEcho(nullptr);
}

}  // namespace platform
