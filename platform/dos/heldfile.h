// A file that one program at a time works on: opened for reading and
// writing (made when it is missing, never emptied by the open) and held by
// an advisory lock (flock) until it is removed or closed, or the program
// ends. A program that asks for a file another holds is told so at once
// (error 33, lock violation) rather than made to wait for it.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class HeldFile {
 public:
  HeldFile() = default;
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // Opens and locks the file under its name, never through a symbolic link
  // there (error 5). The lock is only taken on the file that still bears the
  // name once it is locked: a holder may remove it the moment before.
  int Claim(std::string_view dos_name, mode_t mode);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Name() const { return name_; }

  int Size(uint64_t& size) const;
  // Up to length bytes at offset; fewer (none at all) past the end.
  int ReadAt(uint64_t offset, std::size_t length, std::string& out) const;
  int Append(std::string_view bytes);
  int CutTo(uint64_t size);
  // The data on the disk, and the first time the file's name too.
  int Sync();
  // Removes the name, then lets go of the file and its lock.
  int Remove();
  int Close();

 private:
  int fd_ = -1;
  bool name_synced_ = false;
  std::string name_;
  std::string host_path_;
};

}  // namespace platform
