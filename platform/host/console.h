// The local console: shows video memory on the sysop's terminal (CP437 glyphs
// as UTF-8, 16 colours, blink, the cursor and its shape) and reads the local
// keyboard from it. Until the whole screen is first cleared, text written to
// the screen prints as plain lines, so start-up messages read like any
// command's output. DOOR_CONSOLE=none, no terminal, or a caller's line on the
// program's own stdin/stdout (DOOR_COMn=stdio, fd:0,1) runs headless: video
// memory is still kept, there are no local keys, and the plain lines go to
// standard error.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

void ConsoleStart();    // called by ProgramStart
void ConsolePresent();  // sends what changed in video memory to the terminal
void ConsoleRestore();  // at every end: modes restored, cursor visible, last screen kept
bool ConsoleHeadless();
// Keys can still come: the console is on a terminal whose input has not
// ended (end of file, or the terminal hung up).
bool ConsoleKeysCanCome();
// The console's event source (its terminal's keys, a lone Esc decided after
// its pause, the screen presented before the program blocks), registered
// when the Machine is made.
void RegisterConsoleWithWait();
// A caller's line handed down on the program's own stdin/stdout after the
// start (a DOOR32.SYS handle of 0-2): the console gives the terminal's modes
// back and goes headless, so the caller neither sees the sysop's screen nor
// types the sysop's keys.
void ConsoleLeaveCallersLine();
// Hands the terminal to a child process (the shell) and takes it back.
void ConsoleSuspend();
void ConsoleResume();

// The keys typed at the terminal since the last call, as the keyboard reads
// them (0 and the scan code for an extended key); never blocks.
void ConsoleReadKeys(std::string& keys);
// A wait must wake by then to decide bytes read so far (a lone Esc, or the
// start of a key's sequence); kNoKeyPending when nothing is held.
inline constexpr uint32_t kNoKeyPending = UINT32_MAX;
uint32_t ConsoleMsUntilKeyDecided();

// A line the sysop must see at any time, written to the screen as well (the
// I/O-error line): headless, once the screen has been taken and the plain
// lines have stopped, it goes to standard error all the same.
void ConsoleHeadlessLine(std::string_view line);

// A failure the sysop must find after the end (a start-up message), said on
// the screen already: standard error gets it too when it goes elsewhere than
// the console's terminal (a host that keeps it in a log).
void ConsoleFailureLine(std::string_view line);

// Tests and tools: a console on any pair of descriptors (a pipe or a pty),
// drawing with plain ANSI sequences; raw mode only where in_fd is a terminal.
void ConsoleStartOnFds(int in_fd, int out_fd);

}  // namespace platform
