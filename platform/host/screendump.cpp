// The screen dump: video memory written whole to $DOOR_SCREEN_DUMP.
#include "platform/host/screendump.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pc/video.h"

namespace platform {
namespace {

bool WriteWhole(int fd, const uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Written beside the target and renamed over it, so a reader sees the old
// dump or the new one, never half of one. A dump that cannot be written is
// skipped: it is a window for tests and tools, not part of the door's work.
void WriteScreenDump() {
  const char* target = std::getenv("DOOR_SCREEN_DUMP");
  if (target == nullptr || *target == '\0') return;
  const std::string temp = std::string(target) + ".tmp" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const bool written = WriteWhole(fd, VideoMemory(), kVideoBytes);
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || std::rename(temp.c_str(), target) != 0) ::unlink(temp.c_str());
}

}  // namespace platform
