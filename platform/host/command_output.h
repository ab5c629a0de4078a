// Output of --help and --version, before the program starts.
#pragma once
#include <string_view>

namespace platform {

// Writes the text to standard output; the exit status for it: 0, or 1 when it
// could not all be written (a full disk, a closed pipe), as for any Linux command.
int PrintForExit(std::string_view text);

}  // namespace platform
