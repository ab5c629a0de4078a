// The DOS file services that work on names alone, and the open shared by the
// file types.
#include "platform/dos/dosfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/doserror.h"
#include "platform/dos/dosnames.h"
#include "platform/dos/dosopen.h"
#include "platform/dos/program.h"

namespace platform {
namespace {

std::string AbsoluteHostPath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

int OpenRetryingInterrupts(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool IsSymbolicLink(const std::string& host_path) {
  struct stat info {};
  return lstat(host_path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool IsRegularFileFd(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

OpenedFile OpenDosName(std::string_view dos_name, int flags, mode_t mode) {
  OpenedFile opened;
  const ResolvedPath resolved = ResolveDosPath(dos_name);
  if (resolved.error != 0) {
    opened.error = resolved.error;
    return opened;
  }
  // Non-blocking and no controlling terminal, so that opening a FIFO or a
  // device can never hang; what is not a regular file is then refused.
  const int fd = OpenRetryingInterrupts(resolved.host_path, flags | O_NONBLOCK | O_NOCTTY, mode);
  if (fd < 0) {
    const bool link_refused = errno == ELOOP && (flags & O_NOFOLLOW) != 0 && IsSymbolicLink(resolved.host_path);
    opened.error = errno == ENXIO || link_refused ? kDosAccessDenied : DosErrorFromErrno(errno);
    return opened;
  }
  if (!IsRegularFileFd(fd)) {
    close(fd);
    opened.error = kDosAccessDenied;
    return opened;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  opened.fd = fd;
  opened.host_path = AbsoluteHostPath(resolved.host_path);
  return opened;
}

int WriteAll(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = write(fd, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return DosWriteErrorFromErrno(errno);
    }
    if (written == 0) return kDosDiskWriteError;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return kDosOk;
}

namespace {

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int ReadAllAt(int fd, uint64_t offset, std::size_t length, std::string& out) {
  out.resize(length);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = pread(fd, out.data() + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      out.clear();
      return DosErrorFromErrno(errno);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  out.resize(done);
  return kDosOk;
}

int SyncDirectoryOf(const std::string& path) {
  const int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosErrorFromErrno(errno);
  const int error = ::fsync(fd) == 0 || errno == EINVAL ? kDosOk : DosWriteErrorFromErrno(errno);
  ::close(fd);
  return error;
}

void CheckIo(int error, std::string_view file_name) {
  if (error != kDosOk) IoErrorExit(error, file_name);
}

void CheckIoNoFollow(int error, std::string_view dos_name) {
  if (error == kDosAccessDenied && DosNameIsSymbolicLink(dos_name)) {
    IoErrorExit(error, std::string(dos_name) + " is a symbolic link, not followed");
  }
  CheckIo(error, dos_name);
}

bool DosNameIsSymbolicLink(std::string_view dos_name) {
  const ResolvedPath resolved = ResolveDosPath(dos_name);
  return resolved.error == 0 && !resolved.host_path.empty() && IsSymbolicLink(resolved.host_path);
}

int DosDelete(std::string_view dos_name) {
  const ResolvedPath resolved = ResolveDosPath(dos_name);
  if (resolved.error != 0) return resolved.error;
  if (resolved.host_path.empty()) return kDosFileNotFound;
  struct stat info {};
  if (lstat(resolved.host_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return kDosAccessDenied;
  if (unlink(resolved.host_path.c_str()) != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

int DosRename(std::string_view from, std::string_view to) {
  const ResolvedPath source = ResolveDosPath(from);
  if (source.error != 0) return source.error;
  const ResolvedPath target = ResolveDosPath(to);
  if (target.error != 0) return target.error;
  if (source.host_path.empty() || target.host_path.empty()) return kDosFileNotFound;
  if (rename(source.host_path.c_str(), target.host_path.c_str()) != 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

// A FIFO or a device under the name exists too, so that opening it is
// refused with a message rather than passed over as if it were not there.
bool DosFileExists(std::string_view dos_name) {
  if (dos_name.empty()) return false;
  const ResolvedPath resolved = ResolveDosPath(dos_name);
  if (resolved.error != 0 || resolved.host_path.empty()) return false;
  struct stat info {};
  return stat(resolved.host_path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) &&
         access(resolved.host_path.c_str(), R_OK) == 0;
}

bool DosDirectoryExists(std::string_view dos_path) {
  const ResolvedPath resolved = ResolveDosPath(dos_path);
  struct stat st {};
  return resolved.error == 0 && !resolved.host_path.empty() && ::stat(resolved.host_path.c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

bool DosNameIsDirectory(std::string_view dos_name) {
  const ResolvedPath resolved = ResolveDosPath(dos_name);
  struct stat st {};
  return resolved.error == 0 && !resolved.host_path.empty() && ::lstat(resolved.host_path.c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

bool DosDirectoryWritable(std::string_view dos_path) {
  const ResolvedPath resolved = ResolveDosPath(dos_path);
  if (resolved.error != 0 || resolved.host_path.empty()) return false;
  return access(resolved.host_path.c_str(), W_OK | X_OK) == 0;
}

}  // namespace platform
