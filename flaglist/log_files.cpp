// Opening flagged.dat and flagged.bak, and reading the log as a stream of lines.
#include "flaglist/log_files.h"

namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kCtrlZ = static_cast<char>(platform::kCtrlZ);
constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

RequestLogReader::RequestLogReader(std::string_view name) : name_(name) {
  platform::CheckIoNoFollow(file_.Reset(name, 1, platform::SymbolicLink::kRefuse), name);
}

bool RequestLogReader::Fill() {
  if (at_file_end_) return false;
  buffer_.resize(kBlockBytes);
  std::size_t got = 0;
  platform::CheckIo(file_.BlockRead(buffer_.data(), kBlockBytes, got), name_);
  buffer_.resize(got);
  position_ = 0;
  if (got == 0) {
    at_file_end_ = true;
    platform::CheckIo(file_.Close(), name_);
  }
  return got != 0;
}

// The next byte of the log's text. A run of Ctrl-Z is counted, not kept: it
// is text when something follows it, the end of the log when nothing does.
bool RequestLogReader::Peek(char& byte) {
  if (ctrl_z_run_ > 0) {
    byte = kCtrlZ;
    return true;
  }
  if (position_ >= buffer_.size() && !Fill()) return false;
  if (buffer_[position_] != kCtrlZ) {
    byte = buffer_[position_];
    return true;
  }
  uint64_t run = 0;
  for (;;) {
    if (position_ >= buffer_.size() && !Fill()) return false;
    if (buffer_[position_] != kCtrlZ) break;
    ++run;
    ++position_;
  }
  ctrl_z_run_ = run;
  byte = kCtrlZ;
  return true;
}

void RequestLogReader::Take() {
  if (ctrl_z_run_ > 0) {
    --ctrl_z_run_;
  } else {
    ++position_;
  }
}

bool RequestLogReader::AtEnd() {
  char byte;
  return !Peek(byte);
}

// At a line end (CR LF, a lone CR or a lone LF), takes it; false elsewhere.
bool RequestLogReader::TakeLineEnd() {
  char byte;
  if (!Peek(byte) || (byte != kCr && byte != kLf)) return false;
  Take();
  if (byte == kCr && Peek(byte) && byte == kLf) Take();
  return true;
}

bool RequestLogReader::NextPiece(std::string& piece, std::size_t max) {
  piece.clear();
  char byte;
  while (piece.size() < max) {
    if (!Peek(byte)) return true;
    if (TakeLineEnd()) return true;
    piece.push_back(byte);
    Take();
  }
  // A full piece: the line may end right after it.
  return AtEnd() || TakeLineEnd();
}

std::string RequestLogReader::NextLineCut(std::size_t max) {
  std::string line, rest;
  if (NextPiece(line, max)) return line;
  while (!NextPiece(rest, kBlockBytes)) {
  }
  return line;
}
