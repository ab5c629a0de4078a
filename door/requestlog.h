// The request log flagged.dat: opened for appending at start-up (never
// created, never followed through a symbolic link), written a request at a
// time, with its header when one is due in the same write, and flushed to the
// disk after each write. Another program may change the file while the door runs:
// flaglist archives and restarts it, another node appends to it. Each append
// therefore takes the advisory lock, and a change since this door's own last
// write makes the next request start a fresh block with its own header.
#pragma once
#include <string>
#include <string_view>

#include "platform/dos/dosfile.h"

inline constexpr std::string_view kRequestLogName = "flagged.dat";

class RequestLogFile {
 public:
  // Opens the log for appending; a missing log ends the program with exit code 2.
  void Open();
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }

  // Appends one request as typed. The header (empty line, header line, empty
  // line) goes before it when header_due is true, when the log changed since
  // this door last wrote it, or when area_label is not the area the last
  // header named. Returns true when a header was written.
  bool AppendRequest(std::string_view user_name, std::string_view area_label, std::string_view request,
                     bool header_due);

 private:
  void WriteAndFlush(std::string_view bytes);
  bool ChangedSinceLastWrite() const;
  void ReopenIfReplaced();

  platform::TextFile file_;
  bool OwnBlockStillLast() const;
  void RememberWritten(std::string_view bytes, bool block_starts);

  platform::TextFile::Stamp stamp_after_last_write_{};
  // The end of this caller's block as this door wrote it: the log is known
  // unchanged only while the file still ends in exactly these bytes at the
  // size it had after the last write (a stamp alone can repeat when a reset
  // log is refilled to the same size within one tick of the file clock).
  std::string own_block_tail_;
  std::string header_area_;  // the area the last header of this session named
  bool written_ = false;
  uint64_t opened_inode_ = 0;
  uint64_t size_before_append_ = 0;
};

// The header line's text, without its line end.
std::string RequestHeaderLine(std::string_view user_name, std::string_view area_label);
