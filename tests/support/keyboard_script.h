// The scripted keyboard of the tests, in the BIOS buffer of the Machine's
// keyboard state: bytes as ReadKey returns them (0, then the scan code, for
// an extended key). Once a test has called any of these, the real console is
// not read again; ClearScriptedKeys leaves an empty script. ReadKey on a
// script that has run out throws std::logic_error instead of waiting for ever.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/pc/keyboard_state.h"
#include "platform/pc/machine_state.h"

namespace test_support {

inline void ScriptKeys(std::string_view keys) {
  platform::KeyboardState& keyboard = platform::MachineState<platform::KeyboardState>();
  keyboard.scripted = true;
  keyboard.buffer.append(keys);
}

inline void ScriptExtendedKey(uint8_t scan_code) {
  const char key[2] = {'\0', static_cast<char>(scan_code)};
  ScriptKeys(std::string_view(key, 2));
}

// A test that starts from a clear keyboard must never fall through to the real terminal.
inline void ClearScriptedKeys() {
  platform::KeyboardState& keyboard = platform::MachineState<platform::KeyboardState>();
  keyboard.buffer.clear();
  keyboard.scripted = true;
}

inline std::size_t ScriptedKeysLeft() {
  const platform::KeyboardState& keyboard = platform::MachineState<platform::KeyboardState>();
  return keyboard.scripted ? keyboard.buffer.size() : 0;
}

}  // namespace test_support
