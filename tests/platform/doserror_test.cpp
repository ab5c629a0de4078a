// errno onto DOS error numbers, as the I/O-error end reports them.
#include <cerrno>

#include <gtest/gtest.h>

#include "platform/dos/doserror.h"

namespace {

TEST(DosError, ErrnoMapsOntoTheDosNumbers) {
  struct Case {
    int err;
    int dos;
  } cases[] = {
      {0, 0},        {ENOENT, 2},  {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EMFILE, 4},   {ENFILE, 4},
      {EACCES, 5},   {EPERM, 5},   {EROFS, 5},   {EISDIR, 5},       {EBADF, 6},    {ENOSPC, 101},
      {EDQUOT, 101}, {EFBIG, 101}, {ENXIO, 152}, {EIO, 161},        {EPROTO, 162},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::DosErrorFromErrno(c.err), c.dos) << "errno " << c.err;
}

TEST(DosError, AFailingDeviceOnWriteIsTheDiskWriteError) {
  EXPECT_EQ(platform::DosWriteErrorFromErrno(EIO), 101);
  EXPECT_EQ(platform::DosWriteErrorFromErrno(ENOSPC), 101);
  EXPECT_EQ(platform::DosWriteErrorFromErrno(EACCES), 5);
}

}  // namespace
