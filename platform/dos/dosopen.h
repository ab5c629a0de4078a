// Opening a DOS name on the host disk, shared by the file services.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct OpenedFile {
  int error = 0;  // DOS error number; fd is -1 unless it is 0
  int fd = -1;
  std::string host_path;  // absolute
};

// open(2) of the resolved name. A missing directory on the way is error 3, a
// missing file 2, anything but a regular file (a directory, a device, a
// FIFO, a socket) 5. An open never blocks.
OpenedFile OpenDosName(std::string_view dos_name, int flags, mode_t mode = 0666);

// write(2) of all the bytes, through interruptions and short writes; a DOS error number.
int WriteAll(int fd, const char* bytes, std::size_t count);

// pread(2) of up to length bytes at offset into out, through interruptions
// and short reads: fewer only at the end of the file. A DOS error number;
// out is empty after a failure.
int ReadAllAt(int fd, uint64_t offset, std::size_t length, std::string& out);

// fsync of the directory that holds the host path, so a file made or renamed
// there keeps its name after a power cut; a DOS error number.
int SyncDirectoryOf(const std::string& path);

}  // namespace platform
