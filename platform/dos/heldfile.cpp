// A file claimed by one program at a time: open or made, locked at once or refused, and checked to be the
// file the name still leads to.
#include "platform/dos/heldfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/doserror.h"
#include "platform/dos/dosopen.h"

namespace platform {
namespace {

// Each failed attempt means the holder removed the file between our open and
// our lock; a few in a row cannot happen without a holder busy doing just that.
constexpr int kClaimAttempts = 8;

int LockAtOnce(int fd) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return kDosOk;
    if (errno == EWOULDBLOCK) return kDosLockViolation;
    if (errno != EINTR) return DosErrorFromErrno(errno);
  }
}

// The file locked is the one the name leads to now, and still has a name.
bool StillBearsTheName(int fd, const std::string& host_path) {
  struct stat held {};
  struct stat named {};
  return fstat(fd, &held) == 0 && held.st_nlink > 0 && lstat(host_path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

HeldFile::~HeldFile() {
  if (IsOpen()) Close();
}

int HeldFile::Claim(std::string_view dos_name, mode_t mode) {
  if (IsOpen()) Close();
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    const OpenedFile opened = OpenDosName(dos_name, O_RDWR | O_CREAT | O_NOFOLLOW, mode);
    if (opened.error != kDosOk) return opened.error;
    const int locked = LockAtOnce(opened.fd);
    if (locked == kDosOk && StillBearsTheName(opened.fd, opened.host_path)) {
      fd_ = opened.fd;
      name_ = std::string(dos_name);
      host_path_ = opened.host_path;
      name_synced_ = false;
      return kDosOk;
    }
    ::close(opened.fd);
    if (locked != kDosOk) return locked;
  }
  return kDosLockViolation;
}

int HeldFile::Size(uint64_t& size) const {
  size = 0;
  if (!IsOpen()) return kDosFileNotOpen;
  struct stat info {};
  if (fstat(fd_, &info) != 0) return DosErrorFromErrno(errno);
  size = static_cast<uint64_t>(info.st_size);
  return kDosOk;
}

int HeldFile::ReadAt(uint64_t offset, std::size_t length, std::string& out) const {
  out.clear();
  if (!IsOpen()) return kDosFileNotOpen;
  return ReadAllAt(fd_, offset, length, out);
}

int HeldFile::Append(std::string_view bytes) {
  if (!IsOpen()) return kDosFileNotOpen;
  if (lseek(fd_, 0, SEEK_END) < 0) return DosErrorFromErrno(errno);
  return WriteAll(fd_, bytes.data(), bytes.size());
}

int HeldFile::CutTo(uint64_t size) {
  if (!IsOpen()) return kDosFileNotOpen;
  int result;
  do result = ftruncate(fd_, static_cast<off_t>(size));
  while (result != 0 && errno == EINTR);
  return result == 0 ? kDosOk : DosWriteErrorFromErrno(errno);
}

int HeldFile::Sync() {
  if (!IsOpen()) return kDosFileNotOpen;
  if (fdatasync(fd_) != 0) return DosWriteErrorFromErrno(errno);
  if (name_synced_) return kDosOk;
  const int error = SyncDirectoryOf(host_path_);
  name_synced_ = error == kDosOk;
  return error;
}

int HeldFile::Remove() {
  if (!IsOpen()) return kDosFileNotOpen;
  // Unlinked while still locked: a program that opened the name just before
  // finds it gone once it gets the lock, and claims a file of its own.
  const int error = ::unlink(host_path_.c_str()) == 0 ? kDosOk : DosErrorFromErrno(errno);
  const int closed = Close();
  return error != kDosOk ? error : closed;
}

int HeldFile::Close() {
  if (!IsOpen()) return kDosFileNotOpen;
  const int error = ::close(fd_) == 0 ? kDosOk : DosErrorFromErrno(errno);
  fd_ = -1;
  name_.clear();
  host_path_.clear();
  return error;
}

}  // namespace platform
