// The DOS shell on Linux: runs the command interpreter for the sysop on the
// local terminal while the door waits for it.
#pragma once
#include <string>

namespace platform {

// The interpreter to run: COMSPEC; "" when it is unset or empty (SHELL is
// never taken).
std::string CommandInterpreterName();

// Runs the interpreter with an empty command line, with the door's own rights,
// and waits for it. Meanwhile the terminal is the interpreter's (the console
// is suspended and resumed around it), SIGINT and SIGQUIT are ignored by the
// door, and the caller's line keeps receiving. The interpreter's
// standard descriptors are the sysop's terminal; no other descriptor of the
// door reaches it. Returns its exit status, or -1 when none was started: no
// name, not an executable file, a headless console (no sysop to type at it),
// or a caller's line on the door's standard descriptors (DOOR_COMn=stdio or
// fd:0-2), which the interpreter would otherwise be reading.
int RunCommandInterpreter();

}  // namespace platform
