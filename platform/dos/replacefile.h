// A new version of a file, written beside the old one and renamed over it.
//
// The scratch file is "NAME.XXXXXX" in the same directory (six random
// letters and digits), created exclusively, so another user of a shared
// directory can neither guess the name in advance nor have a link planted
// there followed. Commit puts the data on the disk before the rename, and
// the rename in the directory after it: a reader, or the disk after a power
// cut, has the old file or the new one whole. Any failure on the way removes
// the scratch file and leaves the old file exactly as it was.
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/dos/dosfile.h"

namespace platform {

// Deliberate modes, before the umask: a private file (a temporary file, a
// screen dump) and a file the sysop's umask decides for (a shared log).
inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr mode_t kUmaskFileMode = 0666;

enum class Durability { kOnDisk, kInCacheOnly };

// A symbolic link at the name: refused (error 5) where the sysop may have
// made it and should hear that it is not written through, or replaced (the
// link goes, the file it points at is never touched) where only a planted
// link can be there.
enum class LinkAtName { kRefuse, kReplace };

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();  // an uncommitted scratch file is removed
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // A DOS error number; a directory at the name is error 5.
  int Create(std::string_view dos_name, mode_t mode, LinkAtName link = LinkAtName::kRefuse);
  int Write(std::string_view bytes);  // buffered
  int Commit(Durability durability = Durability::kOnDisk);
  // Commit, and keep the file open as `kept`, a file of records of
  // record_size: it reads what was written here, whatever is put at the
  // name or taken from it later.
  int CommitKeepingOpen(RecordFile& kept, std::size_t record_size, Durability durability = Durability::kOnDisk);
  void Abandon();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int WriteBuffer();
  int Finish(Durability durability, RecordFile* kept, std::size_t record_size);

  int fd_ = -1;
  std::string target_path_;
  std::string target_dos_name_;
  std::string scratch_path_;
  std::string buffer_;
};

}  // namespace platform
