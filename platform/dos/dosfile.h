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

// Whether an open follows a symbolic link at the file's own name (links on
// the way to it are always followed). The files the programs create or
// rewrite under a fixed name, in a directory other users may share, refuse
// one with error 5, so a planted link cannot aim their writes, or a playback,
// at another file; the board's input files follow the links a sysop makes.
enum class SymbolicLink { kFollow, kRefuse };

// CheckIo for a file opened with SymbolicLink::kRefuse: a refused link is
// named as such in the message ("NAME is a symbolic link, not followed").
void CheckIoNoFollow(int error, std::string_view dos_name);
bool DosNameIsSymbolicLink(std::string_view dos_name);

inline constexpr std::size_t kMaxTextLine = 255;
inline constexpr uint8_t kCtrlZ = 26;

// The board's files are regular files: a directory, device, FIFO or socket
// is refused at open with error 5 (file access denied), since reading one
// could block for good or never end.

// A text file. Reading: CR LF, a lone CR or a lone LF ends a line; Ctrl-Z or
// the physical end ends the file. Writing: bytes as given; WriteLn adds CR LF.
class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  int Reset(std::string_view dos_name, SymbolicLink links = SymbolicLink::kFollow);  // open for reading
  // Create or empty, for writing (a new file gets 0666 less the umask).
  int Rewrite(std::string_view dos_name, SymbolicLink links = SymbolicLink::kFollow);
  // Open an existing file for writing at its end; never creates.
  int Append(std::string_view dos_name, SymbolicLink links = SymbolicLink::kFollow);
  int Close();
  bool IsOpen() const;
  const std::string& Name() const;

  bool Eof();   // at the physical end or at a Ctrl-Z
  bool Eoln();  // at a line end or at Eof
  // Reads up to max bytes of the current line; stops before the line end.
  int Read(std::string& out, std::size_t max);
  // Reads the rest of the line up to kMaxTextLine bytes, skips the rest of it and the line end.
  int ReadLn(std::string& out);
  int SkipLn();                // skips the rest of the line and its line end
  int ReadChar(uint8_t& out);  // one byte, line ends included (Eof: error 100)

  int Write(std::string_view bytes);
  int WriteLn(std::string_view bytes = {});
  int Flush();  // buffered bytes to the file and the data to the disk (fdatasync)
  // Drops the bytes not yet written and cuts the file back to size bytes,
  // so an append that failed half-way leaves no torn record behind.
  int CutBackTo(uint64_t size);

  // Advisory lock on the whole file, held between Lock and Unlock (flock).
  int Lock();
  int Unlock();
  // Identity of what is on the disk now, to tell whether another program
  // changed the file since this one last wrote it. The modification time
  // tells an emptied and refilled file of the same size (to the file
  // system's clock, a few milliseconds).
  struct Stamp {
    uint64_t size = 0;
    uint64_t inode = 0;
    int64_t modified_ns = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp CurrentStamp() const;
  // Reads length bytes at offset of the file as it is on the disk now (pread),
  // whatever the file is open for; fewer bytes there is error 100.
  int ReadAt(uint64_t offset, std::size_t length, std::string& out) const;

 private:
  enum class Mode { kClosed, kReading, kWriting };
  int OpenForWriting(std::string_view dos_name, int flags);
  int OpenAs(std::string_view dos_name, int flags, Mode mode);
  int Fill();                 // more of the file into the buffer
  bool HaveByte();            // a byte is at pos_ (false at the physical end or after a read error)
  bool AtLineEnd();           // at CR, LF, Ctrl-Z or the end
  int CheckReadable() const;  // 0, or why reading is not possible now
  int WriteBuffer();
  void Forget();

  int fd_ = -1;
  Mode mode_ = Mode::kClosed;
  std::string name_;
  std::string host_path_;  // absolute, so the stamp follows the name from any directory
  std::string buffer_;     // reading: bytes read ahead; writing: bytes not yet written
  std::size_t pos_ = 0;
  bool at_physical_end_ = false;
  int read_error_ = 0;  // reported by the next read, so no failure passes for the end of the file
};

class ReplacementFile;

// A file of fixed-length records (or bytes, with record size 1).
class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Record size 0 means 128, the DOS run-time's default.
  // Open read/write (read-only when write is denied).
  int Reset(std::string_view dos_name, std::size_t record_size, SymbolicLink links = SymbolicLink::kFollow);
  int Rewrite(std::string_view dos_name, std::size_t record_size);  // create or empty
  int Close();
  bool IsOpen() const;
  int Seek(uint32_t record);  // position at record number (0-based)
  int Read(void* record);     // one whole record; a short one is error 100
  // Up to count whole records (BlockRead with a result): fewer at the end of
  // the file, 0 there; a partial last record is left unread.
  int BlockRead(void* records, std::size_t count, std::size_t& records_read);
  int Write(const void* record);  // one whole record
  int FileSize(uint32_t& records);
  int Flush();  // data to the disk
  // Whether the name (a link at it not followed) is this very open file.
  bool IsAt(std::string_view dos_name) const;

 private:
  friend class ReplacementFile;  // hands over the file it has just put in place
  int Open(std::string_view dos_name, std::size_t record_size, int flags);
  void Adopt(int fd, std::size_t record_size, std::string_view dos_name);
  int fd_ = -1;
  std::size_t record_size_ = 1;
  bool read_only_ = false;
  std::string name_;
};

int DosDelete(std::string_view dos_name);
// Renames a file (DOS function 56h); an existing target is replaced at once,
// so a reader sees either the old file or the new one, never a part of it.
int DosRename(std::string_view from, std::string_view to);
bool DosFileExists(std::string_view dos_name);
bool DosDirectoryExists(std::string_view dos_path);
// Whether the name itself is a directory (a link at it is not followed).
bool DosNameIsDirectory(std::string_view dos_name);
// Whether files can be created in the directory (write and search access).
bool DosDirectoryWritable(std::string_view dos_path);

}  // namespace platform
