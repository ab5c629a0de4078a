#include "door/requestlog.h"

namespace {
constexpr std::string_view kLineEnd = "\r\n";
}

std::string RequestHeaderLine(std::string_view user_name, std::string_view area_label) {
  std::string line(user_name);
  line += "  wants the following file from: ";
  line += area_label;
  line += ':';
  return line;
}

void RequestLogFile::Open() {
  platform::CheckIo(file_.Append(kRequestLogName), kRequestLogName);
  opened_inode_ = file_.CurrentStamp().inode;
  written_ = false;
}

void RequestLogFile::Close() {
  // Closing happens only when a test resets the session; the door itself
  // leaves the log to the end of the program, everything is flushed already.
  if (file_.IsOpen()) file_.Close();
}

bool RequestLogFile::AppendRequest(std::string_view user_name, std::string_view area_label,
                                   std::string_view request, bool header_due) {
  ReopenIfReplaced();
  platform::CheckIo(file_.Lock(), kRequestLogName);
  // Reset by flaglist or appended by another node: the last block in the file
  // is no longer this caller's, so this request opens a block of its own.
  const bool header = header_due || ChangedSinceLastWrite();
  if (header) {
    std::string block(kLineEnd);
    block += RequestHeaderLine(user_name, area_label);
    block += kLineEnd;
    block += kLineEnd;
    WriteAndFlush(block);
  }
  WriteAndFlush(request);
  stamp_after_last_write_ = file_.CurrentStamp();
  written_ = true;
  platform::CheckIo(file_.Unlock(), kRequestLogName);
  return header;
}

void RequestLogFile::WriteAndFlush(std::string_view bytes) {
  platform::CheckIo(file_.Write(bytes), kRequestLogName);
  platform::CheckIo(file_.Flush(), kRequestLogName);
}

bool RequestLogFile::ChangedSinceLastWrite() const {
  return written_ && file_.CurrentStamp() != stamp_after_last_write_;
}

// A log that was replaced by a new file (deleted and made again, or renamed
// over) would swallow every later request in the old, nameless file: follow
// the name. A log that has gone altogether fails to open, as at start-up.
void RequestLogFile::ReopenIfReplaced() {
  if (file_.CurrentStamp().inode == opened_inode_) return;
  platform::CheckIo(file_.Close(), kRequestLogName);
  platform::CheckIo(file_.Append(kRequestLogName), kRequestLogName);
  opened_inode_ = file_.CurrentStamp().inode;
}
