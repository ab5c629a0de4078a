// Throughput of the local ANSI interpreter on the video window against
// libvterm's screen layer, both fed the same ~10 MB stream of colour
// sequences, cursor moves, clears and text on a 80 x 23 screen. One run.
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "doorlib/ansilocal.h"
#include "platform/video.h"

namespace {

constexpr std::size_t kStreamBytes = 10 * 1024 * 1024;
constexpr std::size_t kChunkBytes = 4096;  // the size of one write, as an art file is read
constexpr int kRows = 23;
constexpr int kColumns = 80;

// A deterministic mix of what doors send: mostly text, colour changes, cursor
// moves, line ends, the odd clear to end of line and clear screen. No BEL and
// no bytes 80h-9Fh, which a VT100 reads as C1 controls.
std::string MakeStream() {
  std::mt19937 random(20261222);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::string stream;
  stream.reserve(kStreamBytes + 64);
  while (stream.size() < kStreamBytes) {
    const int kind = pick(100);
    if (kind < 55) {
      const int length = 4 + pick(40);
      for (int i = 0; i < length; ++i) {
        const int c = pick(10) == 0 ? 0xB0 + pick(0x30) : 0x20 + pick(0x5F);
        stream += static_cast<char>(c);
      }
    } else if (kind < 75) {
      stream += "\x1b[0;" + std::string(pick(2) ? "1;" : "") + std::to_string(30 + pick(8)) + ";" +
                std::to_string(40 + pick(8)) + "m";
    } else if (kind < 85) {
      stream += "\x1b[" + std::to_string(1 + pick(kRows)) + ";" + std::to_string(1 + pick(kColumns)) + "H";
    } else if (kind < 90) {
      static const char* const moves[] = {"A", "B", "C", "D"};
      stream += "\x1b[" + std::to_string(1 + pick(5)) + moves[pick(4)];
    } else if (kind < 98) {
      stream += "\r\n";
    } else if (kind < 99) {
      stream += "\x1b[K";
    } else {
      stream += pick(4) == 0 ? "\x1b[2J" : "\t";
    }
  }
  return stream;
}

template <typename Feed>
double SecondsToFeed(const std::string& stream, Feed feed) {
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t at = 0; at < stream.size(); at += kChunkBytes) {
    feed(std::string_view(stream).substr(at, kChunkBytes));
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double MegabytesPerSecond(std::size_t bytes, double seconds) { return bytes / (1024.0 * 1024.0) / seconds; }

}  // namespace

int main() {
  const std::string stream = MakeStream();

  platform::ResetVideoForTest();
  platform::Window(1, 1, kColumns, kRows);
  ResetLocalAnsi();
  const double ours = SecondsToFeed(stream, [](std::string_view chunk) { LocalWrite(chunk); });

  VTerm* vt = vterm_new(kRows, kColumns);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  const double theirs = SecondsToFeed(stream, [vt](std::string_view chunk) {
    vterm_input_write(vt, chunk.data(), chunk.size());
  });
  vterm_free(vt);

  const double ours_mbps = MegabytesPerSecond(stream.size(), ours);
  const double theirs_mbps = MegabytesPerSecond(stream.size(), theirs);
  std::printf("stream: %.1f MB\n", stream.size() / (1024.0 * 1024.0));
  std::printf("local interpreter on video window: %8.1f MB/s\n", ours_mbps);
  std::printf("libvterm screen:                   %8.1f MB/s\n", theirs_mbps);
  std::printf("ratio ours/libvterm:               %8.2f\n", ours_mbps / theirs_mbps);
  return 0;
}
