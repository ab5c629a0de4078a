// Showing the log on the screen a page at a time.
#include "flaglist/screen_listing.h"

#include <cstdint>
#include <string_view>

#include "flaglist/local_screen.h"
#include "flaglist/log_files.h"
#include "platform/dos/dosfile.h"
#include "platform/pc/escape_sequence.h"
#include "platform/pc/video.h"

namespace {

constexpr int kLinesPerPage = 20;
constexpr std::string_view kStrikeAnyKey = "Strike any key to continue!";
constexpr int kStrikeAnyKeyColumn = 29;
constexpr int kStrikeAnyKeyRow = 24;

// A line longer than the screen can hold is shown by its first 255 bytes.
// Returns false when the sysop pressed Esc to end the listing.
bool ShowPage(RequestLogReader& log) {
  platform::ClrScr();
  for (int line = 0; line < kLinesPerPage && !log.AtEnd(); ++line) {
    ShowLogLine(log.NextLineCut(platform::kMaxTextLine));
  }
  platform::GotoXY(kStrikeAnyKeyColumn, kStrikeAnyKeyRow);
  WriteInColour(kStrikeAnyKey, platform::PcColour::kLightGreen);
  SetForeground(platform::PcColour::kLightCyan);
  // Any key turns the page; Esc ends the listing (a log can run to many
  // thousands of pages). The archive and the fresh log follow either way.
  return WaitForKeystroke() != platform::kEsc;
}

}  // namespace

void ShowLogOnScreen(std::string_view log_name) {
  RequestLogReader log(log_name);
  while (ShowPage(log) && !log.AtEnd()) {
  }
}
