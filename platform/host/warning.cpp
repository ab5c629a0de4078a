// Writing a warning line for the sysop on standard error.
#include "platform/host/warning.h"

#include <errno.h>
#include <unistd.h>

#include <string>

namespace platform {

void WarnOnStandardError(std::string_view text) {
  std::string line = std::string(program_invocation_short_name) + ": ";
  for (char byte : text) line += static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F ? '?' : byte;
  line += '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace platform
