// Appending requests and their headers to flagged.dat, one locked write each.
#include "door/requestlog.h"

namespace {
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kOwnTailLimit = 4096;
}  // namespace

std::string RequestHeaderLine(std::string_view user_name, std::string_view area_label) {
  std::string line(user_name);
  line += "  wants the following file from: ";
  line += area_label;
  line += ':';
  return line;
}

void RequestLogFile::Open() {
  platform::CheckIoNoFollow(file_.Append(kRequestLogName, platform::SymbolicLink::kRefuse), kRequestLogName);
  opened_inode_ = file_.CurrentStamp().inode;
  written_ = false;
  header_area_.clear();
}

void RequestLogFile::Close() {
  // Closing happens only when a test resets the session; the door itself
  // leaves the log to the end of the program, everything is flushed already.
  if (file_.IsOpen()) file_.Close();
}

bool RequestLogFile::AppendRequest(std::string_view user_name, std::string_view area_label, std::string_view request,
                                   bool header_due) {
  ReopenIfReplaced();
  platform::CheckIo(file_.Lock(), kRequestLogName);
  // Reset by flaglist or appended by another node: the last block in the file
  // is no longer this caller's, so this request opens a block of its own. A
  // request from another area than the last header named gets a header
  // naming its own area, so the sysop fetches it from the right board.
  const bool header = header_due || ChangedSinceLastWrite() || area_label != header_area_;
  size_before_append_ = file_.CurrentStamp().size;
  // The header and its request go to the disk in one write and one sync: a
  // kill between two writes would leave a header with nothing under it.
  std::string bytes;
  if (header) {
    bytes = kLineEnd;
    bytes += RequestHeaderLine(user_name, area_label);
    bytes += kLineEnd;
    bytes += kLineEnd;
  }
  bytes += request;
  WriteAndFlush(bytes);
  RememberWritten(bytes, header);
  if (header) header_area_ = std::string(area_label);
  stamp_after_last_write_ = file_.CurrentStamp();
  written_ = true;
  platform::CheckIo(file_.Unlock(), kRequestLogName);
  return header;
}

// A request is all or nothing on the disk: a write that fails (a full disk,
// a size limit) is cut back to the size before the append, so no torn
// request is left for flaglist, and the program ends with the write error.
void RequestLogFile::WriteAndFlush(std::string_view bytes) {
  int error = file_.Write(bytes);
  if (error == 0) error = file_.Flush();
  if (error == 0) return;
  file_.CutBackTo(size_before_append_);
  platform::CheckIo(error, kRequestLogName);
}

bool RequestLogFile::ChangedSinceLastWrite() const {
  return written_ && (file_.CurrentStamp() != stamp_after_last_write_ || !OwnBlockStillLast());
}

bool RequestLogFile::OwnBlockStillLast() const {
  const uint64_t size = stamp_after_last_write_.size;
  if (size < own_block_tail_.size()) return false;
  std::string on_disk;
  if (file_.ReadAt(size - own_block_tail_.size(), own_block_tail_.size(), on_disk) != 0) return false;
  return on_disk == own_block_tail_;
}

void RequestLogFile::RememberWritten(std::string_view bytes, bool block_starts) {
  if (block_starts) own_block_tail_.clear();
  own_block_tail_ += bytes;
  if (own_block_tail_.size() > kOwnTailLimit) own_block_tail_.erase(0, own_block_tail_.size() - kOwnTailLimit);
}

// A log that was replaced by a new file (deleted and made again, or renamed
// over) would swallow every later request in the old, nameless file: follow
// the name. A log that has gone altogether fails to open, as at start-up.
void RequestLogFile::ReopenIfReplaced() {
  if (file_.CurrentStamp().inode == opened_inode_) return;
  platform::CheckIo(file_.Close(), kRequestLogName);
  platform::CheckIoNoFollow(file_.Append(kRequestLogName, platform::SymbolicLink::kRefuse), kRequestLogName);
  opened_inode_ = file_.CurrentStamp().inode;
}
