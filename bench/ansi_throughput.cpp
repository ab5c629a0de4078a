// Throughput of the local ANSI interpreter on the video window against
// libvterm's screen layer, both fed the same streams on a 80 x 23 screen:
// a scrolling file listing, pager pages of colour and cursor sequences, the
// farewell art, and printable text that never scrolls. Each stream is about
// 10 MB, fed in 4 KB writes, in runs of ours and libvterm's in turn on one
// core (--core N; --runs N, at least 5): medians and p99 of MB/s, the ratio
// ours over libvterm's beside its aim of at least 3x.
//
//   ansi_throughput [--runs N] [--core N]
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_stats.h"
#include "doorlib/ansilocal.h"
#include "doorlib/library.h"
#include "farewell/farewell_art.h"
#include "platform/machine.h"
#include "platform/pc/video.h"
#include "support/machine_controls.h"

namespace {

constexpr std::size_t kStreamBytes = 10 * 1024 * 1024;
constexpr std::size_t kChunkBytes = 4096;  // the size of one write, as an art file is read
constexpr int kRows = 23;
constexpr int kColumns = 80;
constexpr bench::Aim kAim{3, true};  // ours at least three times libvterm's throughput

using Random = std::mt19937;

int Pick(Random& random, int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }

// Printable CP437 text; no bytes 80h-9Fh, which a VT100 reads as C1 controls.
std::string PrintableText(Random& random, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) {
    const int c = Pick(random, 10) == 0 ? 0xB0 + Pick(random, 0x30) : 0x20 + Pick(random, 0x5F);
    text += static_cast<char>(c);
  }
  return text;
}

std::string ListingLine(Random& random) {
  char head[64];
  std::snprintf(head, sizeof head, "%-12s %7d %02d-%02d-%02d  ", "PKZ204G.EXE", 1000 + Pick(random, 900000),
                1 + Pick(random, 12), 1 + Pick(random, 28), 80 + Pick(random, 20));
  return head + PrintableText(random, 10 + Pick(random, 35)) + "\r\n";
}

// Plain listing lines, CR LF after each: the window scrolls on every line.
std::string ListingStream() {
  Random random(1);
  std::string stream;
  while (stream.size() < kStreamBytes) stream += ListingLine(random);
  return stream;
}

std::string Colour(Random& random) {
  return "\x1b[0;" + std::string(Pick(random, 2) ? "1;" : "") + std::to_string(30 + Pick(random, 8)) + ";" +
         std::to_string(40 + Pick(random, 8)) + "m";
}

// Pages as the listing pager draws them: a clear, then each row placed,
// coloured field by field and cleared to its end, then a coloured prompt.
std::string PagerStream() {
  Random random(2);
  std::string stream;
  while (stream.size() < kStreamBytes) {
    stream += "\x1b[2J";
    for (int row = 1; row <= kRows - 2; ++row) {
      stream += "\x1b[" + std::to_string(row) + ";1H" + Colour(random) + PrintableText(random, 12) + Colour(random) +
                " " + std::to_string(Pick(random, 999999)) + " " + Colour(random) +
                PrintableText(random, 10 + Pick(random, 40)) + "\x1b[K";
    }
    stream += "\x1b[" + std::to_string(kRows) + ";1H" + Colour(random) + "(F)lag, (N)ext, (Q)uit? " + "\x1b[s" +
              Colour(random) + "\x1b[u" + "\x1b[3D" + "\x1b[2C";
  }
  return stream;
}

std::string FarewellStream() {
  const std::string art = FarewellArtBytes();
  std::string stream;
  while (stream.size() < kStreamBytes) stream += art;
  return stream;
}

// Screens of text that end one cell short of the bottom right corner, each
// homed first, so the window wraps lines but never scrolls.
std::string TextStream() {
  Random random(4);
  std::string stream;
  while (stream.size() < kStreamBytes) stream += "\x1b[H" + PrintableText(random, kRows * kColumns - 1);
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

// Runs of ours and libvterm's in turn on the same stream, the one first in
// every other run; MB/s of each run.
void Measure(const char* name, const std::string& stream, int runs) {
  test_support::SetVideoMode(3);
  platform::Window(1, 1, kColumns, kRows);
  const DoorLibrary library;  // the interpreter as just loaded, for each stream
  VTerm* vt = vterm_new(kRows, kColumns);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  const auto ours_run = [&] {
    return MegabytesPerSecond(stream.size(), SecondsToFeed(stream, [](std::string_view chunk) { LocalWrite(chunk); }));
  };
  const auto libvterm_run = [&] {
    return MegabytesPerSecond(stream.size(), SecondsToFeed(stream, [vt](std::string_view chunk) {
                                vterm_input_write(vt, chunk.data(), chunk.size());
                              }));
  };
  std::vector<double> ours, theirs;
  for (int run = 0; run < runs; ++run) {
    if (run % 2 == 1) theirs.push_back(libvterm_run());
    ours.push_back(ours_run());
    if (run % 2 == 0) theirs.push_back(libvterm_run());
  }
  vterm_free(vt);
  // Throughput's p99 is the slow end: the 1st percentile of MB/s.
  std::printf("%s: ours median %.1f MB/s, p99 %.1f; libvterm median %.1f MB/s, p99 %.1f; ratio %s (p99 %.2fx)\n", name,
              bench::Median(ours), bench::Percentile(ours, 0.01), bench::Median(theirs),
              bench::Percentile(theirs, 0.01), bench::Aimed(bench::Median(ours) / bench::Median(theirs), kAim).c_str(),
              bench::Percentile(ours, 0.01) / bench::Percentile(theirs, 0.01));
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = std::max(5, bench::IntOption(argc, argv, "runs", 7));
  const int core = bench::ChosenCore(argc, argv);
  bench::PinTo(core);
  static platform::Machine machine;
  std::printf("on core %d, %d runs of each side in turn, about 10 MB a run\n", core, runs);
  Measure("listing", ListingStream(), runs);
  Measure("pager", PagerStream(), runs);
  Measure("farewell", FarewellStream(), runs);
  Measure("text", TextStream(), runs);
  return 0;
}
