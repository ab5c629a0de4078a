// Program life: the exit-handler chain, ending the program from anywhere,
// the I/O-error end, the command line, and the signals a BBS sends a door.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using ExitHandler = void (*)();

// What the program's life tells the host side, registered at the platform's
// start (platform/start.h), so the program names neither the console nor the
// log. A part left null is skipped.
struct ProgramHostHooks {
  void (*start_console)() = nullptr;
  void (*show_failure)(std::string_view line) = nullptr;  // the console's plain lines and DOOR_LOG
  void (*log_end)(int exit_code) = nullptr;
  void (*dump_screen)() = nullptr;      // DOOR_SCREEN_DUMP, when it is set
  void (*restore_console)() = nullptr;  // the terminal as it was found, the last screen kept
  // Where a host goes on past the end (the tests' virtual PC, which throws
  // ProgramEnded): called once the chain has run, in place of leaving the
  // terminal and ending the process.
  void (*end_in_place_of_exit)(int exit_code) = nullptr;
};
void SetProgramHostHooks(const ProgramHostHooks& hooks);

// ProgramStart (platform/start.h) begins here: keeps the command line,
// installs the signal handlers (SIGTERM/SIGHUP end like a lost carrier,
// SIGUSR1 dumps the screen, SIGPIPE ignored) and starts the local console.
void ProgramBegin(int argc, char** argv);
// The signal part of ProgramBegin alone, for tests that have no console.
void InstallProgramSignalHandlers();

// The command line as DOS keeps it: ParamStr(0) is the program, 1.. the arguments.
int ParamCount();
std::string ParamStr(int index);

// Exit handlers run once each at every end, the one installed last first
// (each handler saw the chain as it was when it was installed).
void InstallExitHandler(ExitHandler handler);
void RemoveExitHandler(ExitHandler handler);

// A scratch file the program is writing (by its host path): removed at every
// end of the program, after the exit handlers, until it is let go of.
void RemoveAtEnd(const std::string& host_path);
void LetGoAtEnd(const std::string& host_path);

// Ends the program with an exit code: runs the exit handlers, restores the
// terminal, writes the screen dump, exits.
[[noreturn]] void ProgramExit(int code);

// How the program is ending, for the log's end line: the first reason noted
// holds ("carrier lost", "SIGHUP", "I/O error 2"); none means the session
// ran its course.
void NoteEndReason(std::string_view how);
const std::string& EndReason();

// The I/O-error end: after the exit handlers, one line on the local console
// naming the error and the file; exit code = the DOS error number.
[[noreturn]] void IoErrorExit(int dos_error, std::string_view file_name);

// Acted on at every point where the program waits (WaitForEvent,
// ReleaseTimeSlice, DelayMs, KeyPressed): a pending SIGTERM/SIGHUP ends the program with code 0, a
// pending SIGUSR1 writes the screen dump. A caller's keys that arrived
// before the signal are taken first: while input_still_arriving says so,
// and for at most kEndSignalGraceMs, the end waits and the program goes on
// reading them (a request whose Enter arrived is logged).
void ServicePendingSignals();
inline constexpr uint64_t kEndSignalGraceMs = 1000;
void SetInputStillArriving(bool (*input_still_arriving)());
// The signals' event source (serviced on every pass of every wait),
// registered when the Machine is made.
void RegisterSignalsWithWait();

// What the tests' virtual PC throws from ProgramExit and IoErrorExit, once
// the chain has run, instead of ending the process.
struct ProgramEnded {
  int code;
};

}  // namespace platform
