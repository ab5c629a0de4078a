// Files of fixed-length records, read and written whole, unbuffered.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/dosnames.h"
#include "platform/dos/dosopen.h"
#include "platform/dos/program.h"

namespace platform {
namespace {

constexpr std::size_t kDefaultRecordSize = 128;

}  // namespace

RecordFile::~RecordFile() {
  if (IsOpen()) Close();
}

bool RecordFile::IsOpen() const { return fd_ >= 0; }

int RecordFile::Open(std::string_view dos_name, std::size_t record_size, int flags) {
  if (IsOpen()) Close();
  name_ = std::string(dos_name);
  record_size_ = record_size == 0 ? kDefaultRecordSize : record_size;
  OpenedFile opened = OpenDosName(dos_name, flags);
  read_only_ = false;
  // A drop file the BBS made read-only must still be readable.
  if (opened.error == kDosAccessDenied && (flags & O_CREAT) == 0) {
    opened = OpenDosName(dos_name, O_RDONLY | (flags & O_NOFOLLOW));
    read_only_ = true;
  }
  if (opened.error != 0) return opened.error;
  fd_ = opened.fd;
  return kDosOk;
}

void RecordFile::Adopt(int fd, std::size_t record_size, std::string_view dos_name) {
  if (IsOpen()) Close();
  fd_ = fd;
  record_size_ = record_size == 0 ? kDefaultRecordSize : record_size;
  read_only_ = false;
  name_ = std::string(dos_name);
}

int RecordFile::Reset(std::string_view dos_name, std::size_t record_size, SymbolicLink links) {
  return Open(dos_name, record_size, O_RDWR | (links == SymbolicLink::kRefuse ? O_NOFOLLOW : 0));
}

int RecordFile::Rewrite(std::string_view dos_name, std::size_t record_size) {
  return Open(dos_name, record_size, O_RDWR | O_CREAT | O_TRUNC);
}

int RecordFile::Close() {
  if (!IsOpen()) return kDosFileNotOpen;
  const int error = close(fd_) == 0 ? kDosOk : DosWriteErrorFromErrno(errno);
  fd_ = -1;
  return error;
}

int RecordFile::Seek(uint32_t record) {
  if (!IsOpen()) return kDosFileNotOpen;
  const off_t offset = static_cast<off_t>(record) * static_cast<off_t>(record_size_);
  if (lseek(fd_, offset, SEEK_SET) < 0) return DosErrorFromErrno(errno);
  return kDosOk;
}

int RecordFile::Read(void* record) {
  std::size_t records_read = 0;
  const int error = BlockRead(record, 1, records_read);
  if (error != kDosOk) return error;
  return records_read == 1 ? kDosOk : kDosReadPastEnd;
}

int RecordFile::BlockRead(void* records, std::size_t count, std::size_t& records_read) {
  records_read = 0;
  if (!IsOpen()) return kDosFileNotOpen;
  auto* bytes = static_cast<char*>(records);
  const std::size_t wanted = count * record_size_;
  if (wanted == 0) return kDosOk;
  std::size_t have = 0;
  while (have < wanted) {
    ServicePendingSignals();
    const ssize_t got = read(fd_, bytes + have, wanted - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return DosErrorFromErrno(errno);
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  records_read = have / record_size_;
  if (have % record_size_ != 0) lseek(fd_, -static_cast<off_t>(have % record_size_), SEEK_CUR);
  return kDosOk;
}

int RecordFile::Write(const void* record) {
  if (!IsOpen()) return kDosFileNotOpen;
  if (read_only_) return kDosAccessDenied;
  return WriteAll(fd_, static_cast<const char*>(record), record_size_);
}

int RecordFile::FileSize(uint32_t& records) {
  records = 0;
  if (!IsOpen()) return kDosFileNotOpen;
  struct stat info {};
  if (fstat(fd_, &info) != 0) return DosErrorFromErrno(errno);
  records = static_cast<uint32_t>(static_cast<uint64_t>(info.st_size) / record_size_);
  return kDosOk;
}

bool RecordFile::IsAt(std::string_view dos_name) const {
  if (!IsOpen()) return false;
  const ResolvedPath resolved = ResolveDosPath(dos_name);
  if (resolved.error != 0 || resolved.host_path.empty()) return false;
  struct stat at_name {};
  struct stat open_file {};
  return lstat(resolved.host_path.c_str(), &at_name) == 0 && fstat(fd_, &open_file) == 0 &&
         at_name.st_dev == open_file.st_dev && at_name.st_ino == open_file.st_ino;
}

int RecordFile::Flush() {
  if (!IsOpen()) return kDosFileNotOpen;
  if (read_only_ || fdatasync(fd_) == 0 || errno == EINVAL) return kDosOk;
  return DosWriteErrorFromErrno(errno);
}

}  // namespace platform
