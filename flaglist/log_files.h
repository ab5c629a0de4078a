// The two files flaglist works on, and the request log read as a stream.
//
// Lines end with CR LF, a lone CR or a lone LF, and may be of any length:
// the log is read a block at a time and a line is handed over in pieces, so
// memory stays bounded whatever the log holds. A Ctrl-Z ends the log only
// where nothing but Ctrl-Z follows it (the end-of-file mark of DOS editors):
// a caller can type a Ctrl-Z into a request, and ending the log there would
// have the reset destroy every request after it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dosfile.h"

inline constexpr std::string_view kRequestLogName = "flagged.dat";
// What a run took out of the log, until flagged.bak holds it.
inline constexpr std::string_view kTakenLogName = "flagged.tak";
inline constexpr std::string_view kRequestArchiveName = "flagged.bak";

inline constexpr std::string_view kPreambleTitle =
    "          Files That Have Been Flagged For Downloading From other BBS's:";
inline constexpr std::size_t kPreambleRuleLength = 77;

class RequestLogReader {
 public:
  // Opens the log under the given name; a missing log ends the program with
  // exit code 2, any other failure (a symbolic link in its place among them)
  // with its I/O error.
  explicit RequestLogReader(std::string_view name);
  bool AtEnd();
  // The next piece of the current line, up to max bytes, in piece. True when
  // the line ended with it (its line end, or the log's end, is taken too).
  bool NextPiece(std::string& piece, std::size_t max);
  // The first max bytes of the next line; the rest of it is skipped.
  std::string NextLineCut(std::size_t max);

 private:
  bool Peek(char& byte);
  void Take();
  bool TakeLineEnd();
  bool Fill();

  std::string name_;
  platform::RecordFile file_;
  std::string buffer_;
  std::size_t position_ = 0;
  bool at_file_end_ = false;
  uint64_t ctrl_z_run_ = 0;  // Ctrl-Z bytes known to have text after them, not yet handed over
};
