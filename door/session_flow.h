// The door's main sequence: start-up order, the caller's loop through the
// area menu and the listings, and the end of the session.
#pragma once

// Runs one caller's session; never returns (every end goes through ProgramExit).
[[noreturn]] void RunRequestSession();

// Q at the area menu: farewell screen, art file deleted, exit code 0.
[[noreturn]] void EndSession();
