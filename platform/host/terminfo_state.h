// The terminfo entry's state, owned by platform::Machine.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

namespace platform {

struct TerminfoState {
  bool loaded = false;
  std::string cup_template;  // cup
  // cup expanded for each place asked so far: tiparm interprets the template
  // anew on every call, and the renderer asks for the same places every frame.
  std::unordered_map<uint32_t, std::string> moves;
};

}  // namespace platform
