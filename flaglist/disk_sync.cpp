#include "flaglist/disk_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"

void SyncCurrentDirectory() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) platform::CheckIo(platform::DosErrorFromErrno(errno), ".");
  const int error = ::fsync(fd) == 0 ? platform::kDosOk : platform::DosErrorFromErrno(errno);
  ::close(fd);
  platform::CheckIo(error, ".");
}
