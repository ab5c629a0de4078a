// The COM lines' state: the lines handed over on the command line, owned by
// platform::Machine.
#pragma once
#include <array>
#include <string>

#include "platform/line/line_open.h"

namespace platform {

struct LineOpenState {
  LineReports reports;  // the wiring platform/start installs in each Machine
  std::array<std::string, 4> overrides;
  std::array<std::string, 4> open_errors;  // why the last open failed, per port
};

}  // namespace platform
