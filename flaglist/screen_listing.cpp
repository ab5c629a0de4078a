#include "flaglist/screen_listing.h"

#include <string_view>

#include "flaglist/local_screen.h"
#include "flaglist/log_files.h"
#include "platform/video.h"

namespace {

constexpr int kLinesPerPage = 20;
constexpr std::string_view kStrikeAnyKey = "Strike any key to continue!";
constexpr int kStrikeAnyKeyColumn = 29;
constexpr int kStrikeAnyKeyRow = 24;

void ShowPage(RequestLogLines& log) {
  platform::ClrScr();
  for (int line = 0; line < kLinesPerPage && !log.AtEnd(); ++line) ShowLogLine(log.Next());
  platform::GotoXY(kStrikeAnyKeyColumn, kStrikeAnyKeyRow);
  WriteInColour(kStrikeAnyKey, kLightGreen);
  SetForeground(kLightCyan);
  // Any key turns the page; there is no way to stop early.
  WaitForKeystroke();
}

}  // namespace

void ShowLogOnScreen() {
  RequestLogLines log = ReadRequestLog(kRequestLogScreenName);
  do {
    ShowPage(log);
  } while (!log.AtEnd());
}
