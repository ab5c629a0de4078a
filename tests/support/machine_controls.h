// The virtual PC's controls that only tests use, reaching the platform
// through its Machine's state: the command line DOS hands the program, a
// ProgramExit that throws platform::ProgramEnded instead of ending the test
// program, and the screen as the BIOS leaves it in a chosen mode.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/dos/program_state.h"
#include "platform/pc/machine_state.h"
#include "platform/pc/video_state.h"

namespace test_support {

// ParamStr(0) first.
inline void SetCommandLine(std::initializer_list<std::string> args) {
  platform::MachineState<platform::ProgramState>().args.assign(args);
}

[[noreturn]] inline void ThrowProgramEnded(int exit_code) { throw platform::ProgramEnded{exit_code}; }
inline void ThrowOnExit(bool enabled) {
  platform::MachineState<platform::ProgramState>().host.end_in_place_of_exit = enabled ? ThrowProgramEnded : nullptr;
}

// A blank screen, attribute 7, window 1-80 x 1-25, cursor at 1,1.
inline void SetVideoMode(uint8_t mode) { platform::MachineState<platform::VideoState>().StartInMode(mode); }

}  // namespace test_support
