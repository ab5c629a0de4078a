// The serial path's costs on a socketpair standing in for the caller:
//   1. keystroke round trip: the caller's byte in through the UART, receive
//      interrupt and ring, echoed back through PortSend: p50 / p99;
//   2. one full listing page (18 coloured lines, ~1.9 KB) through PortSend:
//      time until the caller has it all, and the write() calls the door's
//      process made for it (from /proc/self/io, eventfd wake-ups included);
//   3. a listing page with accented letters and block glyphs on the plain
//      line and on a utf8: line (COM2), which sends each glyph as UTF-8.
// Runs on the real clock; prints its figures.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "doorlib/serial.h"
#include "platform/idle.h"
#include "platform/line_charset.h"
#include "platform/line_open.h"

namespace {

using Clock = std::chrono::steady_clock;

long WriteCallsSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") return value;
  }
  return -1;
}

void ReadExactly(int fd, size_t count) {
  std::vector<char> bytes(count);
  size_t got = 0;
  while (got < count) {
    const ssize_t n = read(fd, bytes.data() + got, count - got);
    if (n <= 0) return;
    got += static_cast<size_t>(n);
  }
}

std::string ListingPage() {
  std::string page = "\x1b[2J";
  for (int line = 1; line <= 18; ++line) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "\x1b[%d;1H\x1b[0;1;33;40mFILE%04d.ZIP \x1b[0;1;32;40m%8d  \x1b[0;1;36;40m03-14-93  "
                  "\x1b[0;37;40mSample file number %d",
                  line + 1, line, 1000 + line * 37, line);
    page += text;
    page.append(80 - 46, ' ');
  }
  return page;
}

// The same page with CP437 glyphs in every line, as listings of other boards have.
std::string GlyphListingPage() {
  std::string page = ListingPage();
  for (size_t at = page.find("Sample"); at != std::string::npos; at = page.find("Sample", at)) {
    page.replace(at, 6, "\x82t\x82 \xB0\xB1\xB2\xDB");
  }
  return page;
}

struct PageCost {
  double ms = 0;
  double writes = 0;
};

// Mean over pages of the page sent on the open port until the caller has
// arrived bytes of it.
PageCost MeasurePage(int caller, const std::string& page, size_t arrived) {
  constexpr int kPages = 50;
  double total_ms = 0;
  long total_writes = 0;
  for (int p = 0; p < kPages; ++p) {
    const long writes_before = WriteCallsSoFar();
    const auto start = Clock::now();
    std::thread reader(ReadExactly, caller, arrived);
    for (char c : page) PortSend(static_cast<uint8_t>(c));
    reader.join();
    total_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    total_writes += WriteCallsSoFar() - writes_before;
  }
  return {total_ms / kPages, static_cast<double>(total_writes) / kPages};
}

// Bytes a UTF-8 caller gets for the page.
size_t Utf8Size(const std::string& page) {
  platform::Cp437ToUtf8 encoder;
  std::string utf8;
  encoder.Encode(page, utf8);
  return utf8.size();
}

void Echo(int keystrokes) {
  for (int i = 0; i < keystrokes; ++i) {
    while (!PortHasInput()) platform::ReleaseTimeSlice();
    PortSend(PortRead());
  }
}

}  // namespace

int main() {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 1;
  const int caller = fds[1];
  platform::SetComLineOverride(1, "fd:" + std::to_string(fds[0]));
  PortOpen(1);
  PortSetLine(115200, 8, 0, 1);

  constexpr int kKeystrokes = 2000;
  std::thread door(Echo, kKeystrokes);
  std::vector<double> round_trip_ms;
  for (int i = 0; i < kKeystrokes; ++i) {
    const char key = static_cast<char>('a' + i % 26);
    const auto start = Clock::now();
    if (write(caller, &key, 1) != 1) return 1;
    ReadExactly(caller, 1);
    round_trip_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a fast typist, not a flood
  }
  door.join();
  std::sort(round_trip_ms.begin(), round_trip_ms.end());
  std::printf("keystroke round trip at 115200 (%d keys): p50 %.3f ms, p99 %.3f ms\n", kKeystrokes,
              round_trip_ms[round_trip_ms.size() / 2], round_trip_ms[round_trip_ms.size() * 99 / 100]);

  const std::string page = ListingPage();
  const PageCost plain = MeasurePage(caller, page, page.size());
  std::printf("listing page (%zu bytes, mean of 50): %.3f ms to the caller, %.1f write() calls\n", page.size(),
              plain.ms, plain.writes);
  const std::string glyphs = GlyphListingPage();
  const PageCost plain_glyphs = MeasurePage(caller, glyphs, glyphs.size());
  PortClose();

  // The same glyph page on a utf8: line.
  int utf8_fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, utf8_fds) != 0) return 1;
  platform::SetComLineOverride(2, "utf8:fd:" + std::to_string(utf8_fds[0]));
  PortOpen(2);
  PortSetLine(115200, 8, 0, 1);
  const size_t utf8_bytes = Utf8Size(glyphs);
  const PageCost utf8 = MeasurePage(utf8_fds[1], glyphs, utf8_bytes);
  PortClose();
  std::printf("glyph listing page, plain line (%zu bytes): %.3f ms, %.1f write() calls\n", glyphs.size(),
              plain_glyphs.ms, plain_glyphs.writes);
  std::printf("glyph listing page, utf8: line (%zu bytes to the caller): %.3f ms, %.1f write() calls (%.2fx the plain line)\n",
              utf8_bytes, utf8.ms, utf8.writes, utf8.ms / plain_glyphs.ms);
  return 0;
}
