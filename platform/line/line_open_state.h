// The COM lines' state: the lines handed over on the command line, owned by
// platform::Machine.
#pragma once
#include <array>
#include <string>

namespace platform {

struct LineOpenState {
  std::array<std::string, 4> overrides;
};

}  // namespace platform
