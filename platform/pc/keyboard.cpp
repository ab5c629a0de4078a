// The local keyboard: the BIOS keyboard buffer, filled from the terminal or
// from a test's script, and DOS-style line input.
#include "platform/pc/keyboard.h"

#include <optional>
#include <stdexcept>

#include "platform/pc/idle.h"
#include "platform/pc/keyboard_state.h"
#include "platform/pc/machine_state.h"
#include "platform/pc/video.h"

namespace platform {
namespace {

// Keys typed while the program is busy wait here; more than this are dropped,
// as a full BIOS buffer drops them (a paste of a long name still fits).
constexpr std::size_t kKeyBufferBytes = 1024;

KeyboardState& State() { return MachineState<KeyboardState>(); }

}  // namespace

void SetLocalKeyboardDevice(const LocalKeyboardDevice& device) { State().device = device; }

void TakeTypedKeys() {
  KeyboardState& s = State();
  if (s.scripted || s.device.read_keys == nullptr) return;
  std::string typed;
  s.device.read_keys(typed);
  // Whole keys only: an extended key cut after its 0 would take the next
  // key typed as its scan code (a "C" would read as F9).
  std::size_t taken = 0;
  while (taken < typed.size()) {
    const std::size_t length = typed[taken] == '\0' ? 2 : 1;
    if (s.buffer.size() + length > kKeyBufferBytes) break;
    s.buffer.append(typed, taken, length);
    taken += length;
  }
}

void RegisterKeyboardWithWait() {
  EventSource source;
  source.ready = [](void*) { return KeyBuffered(); };
  AddEventSource(source);
}

namespace {

uint8_t TakeKey() {
  std::string& buffer = State().buffer;
  const auto key = static_cast<uint8_t>(buffer.front());
  buffer.erase(0, 1);
  return key;
}

// A key, or none once no key can ever come (the terminal's input ended).
std::optional<uint8_t> NextKeyWhileKeysCanCome() {
  while (!KeyPressed()) {
    // A script that ran dry would wait forever: the test scripted too few keys.
    if (State().scripted) throw std::logic_error("ReadKey: the scripted keyboard has no more keys");
    if (!LocalKeyboardPresent()) return std::nullopt;
    WaitForEvent(kWaitForever);
  }
  return TakeKey();
}

}  // namespace

bool KeyPressed() {
  ServiceEventSources();
  TakeTypedKeys();
  return !State().buffer.empty();
}

uint8_t ReadKey() {
  for (;;) {
    if (const std::optional<uint8_t> key = NextKeyWhileKeysCanCome()) return *key;
    WaitForEvent(kWaitForever);  // as a DOS program would, for good
  }
}

bool KeyBuffered() { return !State().buffer.empty(); }

bool LocalKeyboardPresent() {
  const KeyboardState& s = State();
  return s.scripted || (s.device.present != nullptr && s.device.present());
}

std::string ReadLine(std::size_t max) {
  std::string line;
  for (;;) {
    const std::optional<uint8_t> next = NextKeyWhileKeysCanCome();
    if (!next) return line;
    const uint8_t key = *next;
    if (key == 0) {
      ReadKey();  // an extended key has no place in a line
    } else if (key == 13) {
      WriteChar(13);
      WriteChar(10);
      return line;
    } else if (key == 8) {
      if (!line.empty()) {
        line.pop_back();
        WriteChar(8);
        WriteChar(' ');
        WriteChar(8);
      }
    } else if (key >= 32 && line.size() < max) {
      line += static_cast<char>(key);
      WriteChar(key);
    }
  }
}

}  // namespace platform
