// What every fuzz target shares: the virtual PC the unit tests run on (a
// program end throws platform::ProgramEnded instead of ending the process),
// a scratch directory for the files a target feeds to a reader, and the
// invariant check that aborts, so libFuzzer reports the input.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dosnames.h"
#include "platform/dos/program.h"
#include "platform/machine.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/video.h"
#include "support/keyboard_script.h"
#include "support/machine_controls.h"
#include "support/virtual_clock.h"

#define FUZZ_CHECK(condition)                                                                 \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (false)

namespace fuzz {

// A freshly started PC for each input.
inline void ResetVirtualPc() {
  static std::optional<platform::Machine> machine;
  machine.reset();
  machine.emplace();
  test_support::ThrowOnExit(true);
  test_support::UseVirtualClock({12, 0, 0, 0});
  test_support::ClearScriptedKeys();
}

// A directory of this process's own, made once and entered, removed when the run ends.
inline const std::string& ScratchDir() {
  static const std::string dir = [] {
    std::string pattern = "/tmp/door-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) std::abort();
    return pattern;
  }();
  static const bool cleanup_registered = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
    return true;
  }();
  (void)cleanup_registered;
  return dir;
}

inline std::string WriteScratchFile(const std::string& name, std::string_view bytes) {
  const std::string path = ScratchDir() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Runs body; a program end (a start-up failure, an I/O error) is a normal
// outcome for a bad file. Returns the exit code, or -1 when the body returned.
template <typename Body>
int ExitCodeOf(Body body) {
  try {
    body();
    return -1;
  } catch (const platform::ProgramEnded& ended) {
    return ended.code;
  }
}

}  // namespace fuzz
