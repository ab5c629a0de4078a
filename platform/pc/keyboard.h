// The local keyboard, as the BIOS and DOS give it: a test for a waiting key,
// a read where an extended key reads as 0 followed by its PC scan code, and
// line input with ordinary editing. Tests script it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// A terminal's key arrives as a sequence of bytes: a lone Esc, or a sequence
// or character left unfinished, is decided once this pause has passed.
inline constexpr uint64_t kKeySequencePauseMs = 50;

// PC scan codes of the extended keys the door and its tools use.
namespace scan {
inline constexpr uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66, kF9 = 67,
                         kF10 = 68;
inline constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kPgDn = 81,
                         kIns = 82, kDel = 83;
inline constexpr uint8_t kAltD = 32;
}  // namespace scan

// Where local keys come from besides a test's script (the sysop's console,
// wired at the program's start); a part left null is skipped.
struct LocalKeyboardDevice {
  void (*read_keys)(std::string& keys) = nullptr;  // what was typed since the last read
  bool (*present)() = nullptr;
};
void SetLocalKeyboardDevice(const LocalKeyboardDevice& device);
// The device's keys into the BIOS buffer (its event source calls this once
// its terminal is readable; KeyPressed does too).
void TakeTypedKeys();
// The keyboard's event source (a key in the BIOS buffer ends a wait),
// registered when the Machine is made.
void RegisterKeyboardWithWait();

// False when no key can ever come: headless (no terminal, DOOR_CONSOLE=none),
// or the terminal's input has ended, and no test script installed.
bool LocalKeyboardPresent();
bool KeyPressed();  // services pending signals; never blocks
// A key already in the buffer (the terminal is not read): the waits' level check.
bool KeyBuffered();
uint8_t ReadKey();  // blocks (in WaitForEvent) until a key; extended: 0, then the scan code
// Reads a line typed at the local keyboard with ordinary editing (Backspace,
// Enter), echoed through the text window; at most max bytes are kept. Should
// the terminal's input end first, it returns what was typed by then.
std::string ReadLine(std::size_t max);

}  // namespace platform
