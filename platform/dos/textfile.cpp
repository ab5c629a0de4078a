// Text files: lines read up to CR LF, a lone CR or a lone LF, the file ended
// by Ctrl-Z or its physical end; writes buffered and flushed to the disk.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/dosopen.h"
#include "platform/dos/program.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"

namespace platform {
namespace {

constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kWriteBufferLimit = 4096;
// The DOS run-time looks for an end-of-file mark in the last 128 bytes when it appends.
constexpr off_t kAppendScanBytes = 128;
constexpr uint32_t kLockRetryMs = kBiosTickMs;
constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kEndOfFile = static_cast<char>(kCtrlZ);

// A Ctrl-Z at the very end (a DOS editor's end mark) would hide every
// appended line from the readers: appending starts at that mark. Only a
// trailing run of Ctrl-Z is cut; a Ctrl-Z with text after it is data (a
// caller may type one into a request) and cutting there would lose the rest.
void CutEndOfFileMark(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) return;
  const off_t start = info.st_size > kAppendScanBytes ? info.st_size - kAppendScanBytes : 0;
  char tail[kAppendScanBytes];
  const ssize_t got = pread(fd, tail, static_cast<std::size_t>(info.st_size - start), start);
  if (got != info.st_size - start) return;
  ssize_t mark = got;
  while (mark > 0 && tail[mark - 1] == kEndOfFile) --mark;
  if (mark < got) [[maybe_unused]]
    const int ignored = ftruncate(fd, start + mark);
}

int LinkFlag(SymbolicLink links) { return links == SymbolicLink::kRefuse ? O_NOFOLLOW : 0; }

// fdatasync on a device or pipe that keeps nothing is no failure.
int SyncData(int fd) {
  if (fdatasync(fd) == 0 || errno == EINVAL || errno == EROFS) return kDosOk;
  return DosWriteErrorFromErrno(errno);
}

}  // namespace

TextFile::~TextFile() {
  if (IsOpen()) Close();
}

bool TextFile::IsOpen() const { return fd_ >= 0; }

const std::string& TextFile::Name() const { return name_; }

void TextFile::Forget() {
  fd_ = -1;
  mode_ = Mode::kClosed;
  host_path_.clear();
  buffer_.clear();
  pos_ = 0;
  at_physical_end_ = false;
  read_error_ = 0;
}

int TextFile::Reset(std::string_view dos_name, SymbolicLink links) {
  return OpenAs(dos_name, O_RDONLY | LinkFlag(links), Mode::kReading);
}

int TextFile::OpenForWriting(std::string_view dos_name, int flags) { return OpenAs(dos_name, flags, Mode::kWriting); }

int TextFile::OpenAs(std::string_view dos_name, int flags, Mode mode) {
  if (IsOpen()) Close();
  name_ = std::string(dos_name);
  const OpenedFile opened = OpenDosName(dos_name, flags);
  if (opened.error != 0) return opened.error;
  fd_ = opened.fd;
  host_path_ = opened.host_path;
  mode_ = mode;
  return kDosOk;
}

int TextFile::Rewrite(std::string_view dos_name, SymbolicLink links) {
  return OpenForWriting(dos_name, O_WRONLY | O_CREAT | O_TRUNC | LinkFlag(links));
}

int TextFile::Append(std::string_view dos_name, SymbolicLink links) {
  // Read access only to look for the end mark; a file that may only be written is appended to as it is.
  int error = OpenForWriting(dos_name, O_RDWR | O_APPEND | LinkFlag(links));
  if (error == kDosAccessDenied) error = OpenForWriting(dos_name, O_WRONLY | O_APPEND | LinkFlag(links));
  if (error == kDosOk) CutEndOfFileMark(fd_);
  return error;
}

int TextFile::Close() {
  if (!IsOpen()) return kDosFileNotOpen;
  const int write_error = mode_ == Mode::kWriting ? WriteBuffer() : kDosOk;
  const int close_error = close(fd_) == 0 ? kDosOk : DosWriteErrorFromErrno(errno);
  Forget();
  return write_error != kDosOk ? write_error : close_error;
}

// --- reading

int TextFile::CheckReadable() const {
  if (mode_ == Mode::kClosed) return kDosFileNotOpen;
  if (mode_ == Mode::kWriting) return kDosFileNotOpenForInput;
  return read_error_;
}

int TextFile::Fill() {
  if (at_physical_end_ || read_error_ != 0) return read_error_;
  buffer_.erase(0, pos_);
  pos_ = 0;
  const std::size_t kept = buffer_.size();
  // A long file is read in many chunks: a SIGTERM or hang-up meanwhile ends the program here.
  ServicePendingSignals();
  buffer_.resize(kept + kReadChunk);
  ssize_t got;
  do {
    got = read(fd_, buffer_.data() + kept, kReadChunk);
  } while (got < 0 && errno == EINTR);
  buffer_.resize(kept + (got > 0 ? static_cast<std::size_t>(got) : 0));
  if (got == 0) at_physical_end_ = true;
  if (got < 0) read_error_ = DosErrorFromErrno(errno);
  return read_error_;
}

bool TextFile::HaveByte() {
  while (pos_ >= buffer_.size()) {
    if (at_physical_end_ || read_error_ != 0 || mode_ != Mode::kReading) return false;
    Fill();
  }
  return true;
}

bool TextFile::AtLineEnd() {
  if (!HaveByte()) return true;
  const char c = buffer_[pos_];
  return c == kCr || c == kLf || c == kEndOfFile;
}

// A pending read error answers "not at the end", so the read that follows reports it.
bool TextFile::Eof() {
  if (CheckReadable() != kDosOk) return read_error_ == 0;
  return !HaveByte() ? read_error_ == 0 : buffer_[pos_] == kEndOfFile;
}

bool TextFile::Eoln() {
  if (CheckReadable() != kDosOk) return read_error_ == 0;
  return AtLineEnd() && read_error_ == 0;
}

int TextFile::Read(std::string& out, std::size_t max) {
  out.clear();
  if (const int error = CheckReadable(); error != kDosOk) return error;
  while (out.size() < max && !AtLineEnd()) out += buffer_[pos_++];
  return read_error_;
}

int TextFile::SkipLn() {
  if (const int error = CheckReadable(); error != kDosOk) return error;
  while (!AtLineEnd()) ++pos_;
  if (HaveByte()) {
    const char end = buffer_[pos_];
    if (end == kLf) {
      ++pos_;
    } else if (end == kCr) {
      ++pos_;
      if (HaveByte() && buffer_[pos_] == kLf) ++pos_;
    }
  }
  return read_error_;
}

int TextFile::ReadLn(std::string& out) {
  const int error = Read(out, kMaxTextLine);
  return error != kDosOk ? error : SkipLn();
}

int TextFile::ReadChar(uint8_t& out) {
  if (const int error = CheckReadable(); error != kDosOk) return error;
  if (!HaveByte() || buffer_[pos_] == kEndOfFile) return read_error_ != 0 ? read_error_ : kDosReadPastEnd;
  out = static_cast<uint8_t>(buffer_[pos_++]);
  return kDosOk;
}

// --- writing

int TextFile::WriteBuffer() {
  const int error = WriteAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();  // what failed to go out is not tried again at every later write
  return error;
}

int TextFile::Write(std::string_view bytes) {
  if (mode_ == Mode::kClosed) return kDosFileNotOpen;
  if (mode_ == Mode::kReading) return kDosFileNotOpenForOutput;
  buffer_.append(bytes);
  return buffer_.size() >= kWriteBufferLimit ? WriteBuffer() : kDosOk;
}

int TextFile::WriteLn(std::string_view bytes) {
  std::string line(bytes);
  line += "\r\n";
  return Write(line);
}

int TextFile::CutBackTo(uint64_t size) {
  if (mode_ != Mode::kWriting) return mode_ == Mode::kClosed ? kDosFileNotOpen : kDosFileNotOpenForOutput;
  buffer_.clear();
  int result;
  do result = ftruncate(fd_, static_cast<off_t>(size));
  while (result != 0 && errno == EINTR);
  return result == 0 ? SyncData(fd_) : DosWriteErrorFromErrno(errno);
}

int TextFile::Flush() {
  if (mode_ == Mode::kClosed) return kDosFileNotOpen;
  if (mode_ == Mode::kReading) return kDosFileNotOpenForOutput;
  const int error = WriteBuffer();
  return error != kDosOk ? error : SyncData(fd_);
}

// --- sharing with other programs

int TextFile::Lock() {
  if (!IsOpen()) return kDosFileNotOpen;
  // Waiting in DelayMs rather than in flock keeps signals serviced meanwhile.
  while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return DosErrorFromErrno(errno);
    DelayMs(kLockRetryMs);
  }
  return kDosOk;
}

int TextFile::Unlock() {
  if (!IsOpen()) return kDosFileNotOpen;
  // Bytes still buffered belong inside the locked stretch.
  const int error = mode_ == Mode::kWriting ? WriteBuffer() : kDosOk;
  if (flock(fd_, LOCK_UN) != 0 && error == kDosOk) return DosErrorFromErrno(errno);
  return error;
}

// The name, not the descriptor: a log deleted or renamed over by another
// program shows as a different inode (or none at all).
TextFile::Stamp TextFile::CurrentStamp() const {
  struct stat info {};
  if (host_path_.empty() || stat(host_path_.c_str(), &info) != 0) return {};
  return {static_cast<uint64_t>(info.st_size), static_cast<uint64_t>(info.st_ino),
          static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

int TextFile::ReadAt(uint64_t offset, std::size_t length, std::string& out) const {
  out.clear();
  if (!IsOpen()) return kDosFileNotOpen;
  const int error = ReadAllAt(fd_, offset, length, out);
  if (error != kDosOk) return error;
  return out.size() == length ? kDosOk : kDosReadPastEnd;
}

}  // namespace platform
