#include "flaglist/log_files.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/dosfile.h"

namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kCtrlZ = static_cast<char>(platform::kCtrlZ);

// Where the log's text ends: before a closing run of Ctrl-Z bytes.
std::size_t TextEnd(const std::string& bytes) {
  const std::size_t last_text = bytes.find_last_not_of(kCtrlZ);
  return last_text == std::string::npos ? 0 : last_text + 1;
}

// The file's bytes in one read: its size first, then one record of that size.
std::string ReadWholeFile(std::string_view name) {
  uint32_t size = 0;
  {
    platform::RecordFile sizing;
    platform::CheckIo(sizing.Reset(name, 1), name);
    platform::CheckIo(sizing.FileSize(size), name);
    platform::CheckIo(sizing.Close(), name);
  }
  std::string bytes(size, '\0');
  if (size == 0) return bytes;
  platform::RecordFile whole;
  platform::CheckIo(whole.Reset(name, size), name);
  platform::CheckIo(whole.Read(bytes.data()), name);
  platform::CheckIo(whole.Close(), name);
  return bytes;
}

}  // namespace

RequestLogLines::RequestLogLines(std::string bytes) : bytes_(std::move(bytes)), end_(TextEnd(bytes_)) {}

std::string RequestLogLines::Next() {
  const std::size_t line_end = std::min(bytes_.find_first_of("\r\n", position_), end_);
  std::string line = bytes_.substr(position_, std::min(line_end - position_, platform::kMaxTextLine));
  position_ = line_end;
  if (position_ < end_ && bytes_[position_] == kCr) {
    ++position_;
    if (position_ < end_ && bytes_[position_] == kLf) ++position_;
  } else if (position_ < end_ && bytes_[position_] == kLf) {
    ++position_;
  }
  return line;
}

RequestLogLines ReadRequestLog(std::string_view name) { return RequestLogLines(ReadWholeFile(name)); }
