// Writing a file anew beside the old one and renaming it into place.
#include "platform/dos/replacefile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/dos/doserror.h"
#include "platform/dos/dosnames.h"
#include "platform/dos/dosopen.h"
#include "platform/dos/program.h"

namespace platform {
namespace {

constexpr std::size_t kWriteBufferLimit = 64 * 1024;
constexpr int kNameAttempts = 100;
constexpr std::size_t kRandomLetters = 6;
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// getrandom keeps the name unguessable; should it fail, the clock still
// varies the name, and O_EXCL keeps even a guessed one safe.
std::string RandomSuffix() {
  unsigned char bytes[kRandomLetters];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    auto seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                (static_cast<uint64_t>(getpid()) << 32);
    for (unsigned char& byte : bytes) {
      byte = static_cast<unsigned char>(seed);
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    }
  }
  std::string suffix(".");
  for (unsigned char byte : bytes) suffix += kLetters[byte % kLetters.size()];
  return suffix;
}

}  // namespace

ReplacementFile::~ReplacementFile() { Abandon(); }

int ReplacementFile::Create(std::string_view dos_name, mode_t mode, LinkAtName link) {
  Abandon();
  const ResolvedPath resolved = ResolveDosPath(dos_name);
  if (resolved.error != 0) return resolved.error;
  if (resolved.host_path.empty()) return kDosFileNotFound;
  struct stat info {};
  if (lstat(resolved.host_path.c_str(), &info) == 0 &&
      ((S_ISLNK(info.st_mode) && link == LinkAtName::kRefuse) || S_ISDIR(info.st_mode))) {
    return kDosAccessDenied;
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string scratch = resolved.host_path + RandomSuffix();
    int fd;
    do {
      fd = ::open(scratch.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      fd_ = fd;
      target_path_ = resolved.host_path;
      target_dos_name_ = std::string(dos_name);
      scratch_path_ = scratch;
      RemoveAtEnd(scratch_path_);  // whatever ends the program before the commit
      return kDosOk;
    }
    if (errno != EEXIST) return DosErrorFromErrno(errno);
  }
  return kDosAccessDenied;
}

int ReplacementFile::WriteBuffer() {
  const int error = WriteAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return error;
}

int ReplacementFile::Write(std::string_view bytes) {
  if (!IsOpen()) return kDosFileNotOpen;
  buffer_.append(bytes);
  return buffer_.size() >= kWriteBufferLimit ? WriteBuffer() : kDosOk;
}

int ReplacementFile::Commit(Durability durability) { return Finish(durability, nullptr, 0); }

int ReplacementFile::CommitKeepingOpen(RecordFile& kept, std::size_t record_size, Durability durability) {
  return Finish(durability, &kept, record_size);
}

int ReplacementFile::Finish(Durability durability, RecordFile* kept, std::size_t record_size) {
  if (!IsOpen()) return kDosFileNotOpen;
  int error = WriteBuffer();
  if (error == kDosOk && durability == Durability::kOnDisk && ::fdatasync(fd_) != 0) {
    error = DosWriteErrorFromErrno(errno);
  }
  if (kept == nullptr) {
    if (::close(fd_) != 0 && error == kDosOk) error = DosWriteErrorFromErrno(errno);
    fd_ = -1;
  }
  if (error == kDosOk && std::rename(scratch_path_.c_str(), target_path_.c_str()) != 0) {
    error = DosErrorFromErrno(errno);
  }
  if (error != kDosOk) {
    Abandon();
    return error;
  }
  if (kept != nullptr) {
    kept->Adopt(fd_, record_size, target_dos_name_);
    fd_ = -1;
  }
  LetGoAtEnd(scratch_path_);
  scratch_path_.clear();
  // The old file is gone by now: a directory that cannot be synced is reported, the new file kept.
  return durability == Durability::kOnDisk ? SyncDirectoryOf(target_path_) : kDosOk;
}

void ReplacementFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!scratch_path_.empty()) {
    ::unlink(scratch_path_.c_str());
    LetGoAtEnd(scratch_path_);
  }
  scratch_path_.clear();
  buffer_.clear();
}

}  // namespace platform
