// DOOR_LOG: what a sysop reads after the BBS has wiped the caller's screen.
//   DOOR_LOG=FILE     one line per event appended to FILE (created when
//                     missing), each under an exclusive flock, so every node
//                     may share one file; each line starts with the local
//                     time and "name[pid]"
//   DOOR_LOG=syslog   the same lines to syslog (facility user)
// Unset or empty: nothing is logged. Lines are UTF-8 whatever the locale,
// control bytes shown as '?'. A log that cannot be written at the start (a
// symbolic link at its name among them) is said once on standard error and
// then passed over: the door never fails for its log.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// A line of CP437 text: the start of a session, its end, a failure.
void DoorLogLine(std::string_view text);
void DoorLogFailure(std::string_view text);  // "failure: " + text, syslog priority err

// The end line "end: HOW, exit code N" is written by the program's end once
// a start has been logged. How it ended is the program's end reason
// (NoteEndReason, platform/dos/program.h); without one it is "session over".
void DoorLogSessionStarted();  // also tries the log, once
void DoorLogEnd(int exit_code);

// Why DOOR_LOG could not be written (a symbolic link at its name, no write
// access to it or to its directory), found without opening or creating it;
// "" when it can be, or when nothing is logged.
std::string DoorLogProblem();

}  // namespace platform
