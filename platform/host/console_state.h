// The local console's state, owned by platform::Machine.
#pragma once
#include <signal.h>
#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/keydecoder.h"
#include "platform/host/terminalrenderer.h"

namespace platform {

struct ConsoleState {
  bool started = false;
  bool headless = true;
  int in_fd = -1;
  int out_fd = -1;  // the terminal, or standard error when headless
  bool reading = false;
  bool raw = false;
  // The terminal is a shell's meanwhile: nothing is drawn or read.
  bool suspended = false;
  termios saved_modes{};
  std::optional<KeyDecoder> decoder;
  std::optional<TerminalRenderer> renderer;
  std::string lines;  // plain text not yet written, before the first full clear
  uint32_t bells_heard = 0;
  // Set by SIGWINCH: the terminal's size is read again at the next present.
  volatile sig_atomic_t size_changed = 0;
};

// At the Machine's end: raw mode left and reading stopped, the screen echo
// taken back; the descriptors are not closed.
void StopConsole();

}  // namespace platform
