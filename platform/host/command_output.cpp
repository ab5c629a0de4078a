// Writing --help and --version text before the program starts its console.
#include "platform/host/command_output.h"

#include <cstdio>

namespace platform {

int PrintForExit(std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  return written ? 0 : 1;
}

}  // namespace platform
