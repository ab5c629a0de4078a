// The program's start: the one place that wires the platform's parts
// together. The emulated PC, DOS and the lines name nothing above them; what
// they must tell the console, the log and the lines goes through the hooks
// registered here.
#pragma once

namespace platform {

// Called first thing in main(): registers the hooks, keeps the command line,
// installs the signal handlers and starts the local console.
void ProgramStart(int argc, char** argv);

// The hooks alone (the tests' virtual PC, the benchmarks): the waits present
// the console and service the signals, the COM ports open their configured
// lines, and what the program and the lines report reaches the console and
// DOOR_LOG.
void InstallPlatformHooks();

// Runs the program's body (which ends the program itself). A resource it
// cannot run without (memory, a system call's) ends it with the one-line
// I/O-error message naming what failed and the DOS error as the exit code
// (8 for memory), never an abort.
[[noreturn]] void RunProgram(void (*body)());

}  // namespace platform
