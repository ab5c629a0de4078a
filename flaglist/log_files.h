// The two files flaglist works on, and the request log read line by line.
//
// Lines end with CR LF, a lone CR or a lone LF, and are cut to their first
// 255 bytes. A Ctrl-Z ends the log only where nothing but Ctrl-Z follows it
// (the end-of-file mark of DOS editors): a caller can type a Ctrl-Z into a
// request, and ending the log there would have the reset destroy every
// request after it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::string_view kRequestLogName = "flagged.dat";
// The screen listing has always opened the log under its upper-case DOS name.
inline constexpr std::string_view kRequestLogScreenName = "FLAGGED.DAT";
inline constexpr std::string_view kRequestArchiveName = "flagged.bak";

inline constexpr std::string_view kPreambleTitle =
    "          Files That Have Been Flagged For Downloading From other BBS's:";
inline constexpr std::size_t kPreambleRuleLength = 77;

class RequestLogLines {
 public:
  explicit RequestLogLines(std::string bytes);
  bool AtEnd() const { return position_ >= end_; }
  // The next line without its line end, cut to 255 bytes; "" at the end.
  std::string Next();

 private:
  std::string bytes_;
  std::size_t end_ = 0;
  std::size_t position_ = 0;
};

// Reads the whole log under the given name; a missing log ends the program
// with exit code 2, any other failure with its I/O error.
RequestLogLines ReadRequestLog(std::string_view name);
