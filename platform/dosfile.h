// DOS file services. Every operation returns a DOS error number (0 = success),
// as IOResult does; CheckIo turns a failure into the I/O-error end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Ends the program with the I/O-error end when error is not 0.
void CheckIo(int error, std::string_view file_name);

inline constexpr std::size_t kMaxTextLine = 255;
inline constexpr uint8_t kCtrlZ = 26;

// A text file. Reading: CR LF, a lone CR or a lone LF ends a line; Ctrl-Z or
// the physical end ends the file. Writing: bytes as given; WriteLn adds CR LF.
class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  int Reset(std::string_view dos_name);    // open for reading
  int Rewrite(std::string_view dos_name);  // create or empty, for writing
  int Append(std::string_view dos_name);   // open an existing file for writing at its end; never creates
  int Close();
  bool IsOpen() const;
  const std::string& Name() const;

  bool Eof();   // at the physical end or at a Ctrl-Z
  bool Eoln();  // at a line end or at Eof
  // Reads up to max bytes of the current line; stops before the line end.
  int Read(std::string& out, std::size_t max);
  // Reads the rest of the line up to kMaxTextLine bytes, skips the rest of it and the line end.
  int ReadLn(std::string& out);
  int SkipLn();  // skips the rest of the line and its line end
  int ReadChar(uint8_t& out);  // one byte, line ends included (Eof: error 100)

  int Write(std::string_view bytes);
  int WriteLn(std::string_view bytes = {});
  int Flush();  // buffered bytes to the file and the data to the disk (fdatasync)

  // Advisory lock on the whole file, held between Lock and Unlock (flock).
  int Lock();
  int Unlock();
  // Identity of what is on the disk now, to tell whether another program
  // changed the file since this one last wrote it.
  struct Stamp {
    uint64_t size = 0;
    uint64_t inode = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp CurrentStamp() const;

 private:
  int Fill();
  int fd_ = -1;
  bool writing_ = false;
  std::string name_;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool at_physical_end_ = false;
};

// A file of fixed-length records (or bytes, with record size 1).
class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  int Reset(std::string_view dos_name, std::size_t record_size);    // open read/write (read-only when write is denied)
  int Rewrite(std::string_view dos_name, std::size_t record_size);  // create or empty
  int Close();
  bool IsOpen() const;
  int Seek(uint32_t record);           // position at record number (0-based)
  int Read(void* record);              // one whole record; a short one is error 100
  int Write(const void* record);       // one whole record
  int FileSize(uint32_t& records);
  int Flush();                         // data to the disk

 private:
  int fd_ = -1;
  std::size_t record_size_ = 1;
  std::string name_;
};

int DosDelete(std::string_view dos_name);
bool DosFileExists(std::string_view dos_name);

}  // namespace platform
