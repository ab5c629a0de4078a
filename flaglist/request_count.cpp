// Counting the request lines of a log: its lines less the empty ones, the title, the rule and the headers.
#include "flaglist/request_count.h"

#include <string>

#include "flaglist/log_files.h"

namespace {

constexpr std::string_view kHeaderMiddle = "  wants the following file from: ";

bool IsPreambleLine(std::string_view line) {
  return line == kPreambleTitle || (line.size() == kPreambleRuleLength && line.find_first_not_of('-') == line.npos);
}

// The header the door writes over a caller's block: "NAME  wants the
// following file from: LABEL:".
bool IsHeaderLine(std::string_view line) {
  const std::size_t middle = line.find(kHeaderMiddle);
  return middle != std::string_view::npos && middle > 0 && line.ends_with(':') &&
         line.size() > middle + kHeaderMiddle.size();
}

}  // namespace

uint64_t CountRequests(std::string_view log_name) {
  RequestLogReader log(log_name);
  uint64_t requests = 0;
  while (!log.AtEnd()) {
    const std::string line = log.NextLineCut(platform::kMaxTextLine);
    if (!line.empty() && !IsPreambleLine(line) && !IsHeaderLine(line)) ++requests;
  }
  return requests;
}
