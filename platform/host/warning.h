// A warning for the sysop that does not stop the program: one line on
// standard error, "PROGRAM: TEXT". Given at start, while the console still
// prints plain lines, so it never lands on the drawn screen.
#pragma once
#include <string_view>

namespace platform {

// Bytes that a terminal acts on (0-31, 127) are shown as '?'.
void WarnOnStandardError(std::string_view text);

}  // namespace platform
