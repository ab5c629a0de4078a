// The terminfo entry's state, owned by platform::Machine.
#pragma once
#include <string>

namespace platform {

struct TerminfoState {
  bool loaded = false;
  std::string cup_template;  // cup
};

}  // namespace platform
