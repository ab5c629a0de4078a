// The screen dump: video memory written whole to $DOOR_SCREEN_DUMP.
#include "platform/host/screendump.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dos/doserror.h"
#include "platform/dos/replacefile.h"
#include "platform/host/warning.h"
#include "platform/pc/video.h"

namespace platform {
namespace {

const char* DumpTarget() {
  const char* target = std::getenv("DOOR_SCREEN_DUMP");
  return target != nullptr && *target != '\0' ? target : nullptr;
}

}  // namespace

// Written beside the target under a scratch name of its own and renamed over
// it, so a reader sees the old dump or the new one, never half of one, and a
// link planted at either name is never written through. The dump is private
// (0600): it shows what the caller saw. A dump that cannot be written is
// skipped: it is a window for tests and tools, not part of the door's work.
void WriteScreenDump() {
  const char* target = DumpTarget();
  if (target == nullptr) return;
  ReplacementFile dump;
  if (dump.Create(target, kPrivateFileMode) != kDosOk) return;
  if (dump.Write(std::string_view(reinterpret_cast<const char*>(VideoMemory()), kVideoBytes)) != kDosOk) return;
  dump.Commit(Durability::kInCacheOnly);
}

void CheckScreenDumpTarget() {
  const char* target = DumpTarget();
  struct stat info {};
  if (target == nullptr || lstat(target, &info) != 0 || !S_ISLNK(info.st_mode)) return;
  WarnOnStandardError(std::string("DOOR_SCREEN_DUMP ") + target + " is a symbolic link, not followed: no screen dump");
}

}  // namespace platform
