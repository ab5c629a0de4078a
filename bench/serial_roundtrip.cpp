// The serial path's costs on a socketpair standing in for the caller:
//   1. keystroke round trip: the caller's byte in through the UART, receive
//      interrupt and ring, echoed back through PortSend: p50 / p99;
//   2. one full listing page (18 coloured lines, ~2.5 KB) byte by byte through
//      PortSend and as one string through PortSendString, beside one bare
//      write() of the same bytes: time until the caller has it all, the
//      sending thread's CPU time, and the writes that reached the line;
//   3. a listing page with accented letters and block glyphs on the plain
//      line and on a utf8: line (COM2), which sends each glyph as UTF-8.
// Runs on the real clock; prints its figures.
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "doorlib/serial.h"
#include "platform/line/line_charset.h"
#include "platform/line/line_open.h"
#include "platform/machine.h"
#include "platform/pc/idle.h"
#include "platform/pc/line_backend.h"
#include "platform/pc/portio.h"
#include "platform/start.h"

namespace {

using Clock = std::chrono::steady_clock;

// The caller's line as the door opens it, counting the writes that reach it.
class CountingLine : public platform::LineBackend {
 public:
  explicit CountingLine(std::shared_ptr<platform::LineBackend> inner) : inner_(std::move(inner)) {}
  int ReadFd() const override { return inner_->ReadFd(); }
  int WriteFd() const override { return inner_->WriteFd(); }
  size_t Read(uint8_t* bytes, size_t max) override { return inner_->Read(bytes, max); }
  size_t Write(const uint8_t* bytes, size_t count) override {
    const size_t put = inner_->Write(bytes, count);
    if (put > 0) writes_.fetch_add(1);
    return put;
  }
  platform::ModemInputs Modem() const override { return inner_->Modem(); }
  void SetModemOutputs(bool dtr, bool rts) override { inner_->SetModemOutputs(dtr, rts); }
  void SetFormat(const platform::LineFormat& format) override { inner_->SetFormat(format); }
  bool FlushPending() override { return inner_->FlushPending(); }
  void SetWake(std::function<void()> wake) override { inner_->SetWake(std::move(wake)); }
  long Writes() const { return writes_.load(); }
  void CountWrite() { writes_.fetch_add(1); }  // the floor's own write on the same descriptor

 private:
  std::shared_ptr<platform::LineBackend> inner_;
  std::atomic<long> writes_{0};
};

std::shared_ptr<CountingLine> g_line;

long WriteCallsSoFar() { return g_line->Writes(); }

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

// Bytes a UTF-8 caller gets for the page.
size_t Utf8Size(const std::string& page) {
  platform::Cp437ToUtf8 encoder;
  std::string utf8;
  encoder.Encode(page, utf8);
  return utf8.size();
}

void Echo(int keystrokes) {
  for (int i = 0; i < keystrokes; ++i) {
    while (!PortHasInput()) platform::WaitForEvent(1000);
    PortSend(PortRead());
  }
}

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A listing page sent by `send` on the door's side, read by the caller until
// `arrived` bytes are in: the time that took, the CPU time the sending thread
// spent (the door's time), and the writes that reached the line.
template <typename Send>
double PageFigure(int caller, size_t arrived, const char* how, Send send) {
  constexpr int kPages = 50;
  double total_ms = 0, door_ms = 0;
  long total_writes = 0;
  for (int p = 0; p < kPages; ++p) {
    const long writes_before = WriteCallsSoFar();
    const auto start = Clock::now();
    std::thread reader(ReadExactly, caller, arrived);
    const double cpu_before = ThreadCpuMs();
    send();
    platform::WaitForEvent(0);  // the program goes on to wait for the caller's key
    door_ms += ThreadCpuMs() - cpu_before;
    reader.join();
    total_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    total_writes += WriteCallsSoFar() - writes_before;
  }
  std::printf(
      "listing page (%zu bytes, mean of %d), %s: %.3f ms to the caller, %.3f ms of door time, "
      "%.1f writes to the line\n",
      arrived, kPages, how, total_ms / kPages, door_ms / kPages, static_cast<double>(total_writes) / kPages);
  return total_ms / kPages;
}

}  // namespace

int main() {
  static platform::Machine machine;
  platform::InstallPlatformHooks();  // the waits release held output, as in the door
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 1;
  const int caller = fds[1];
  platform::SetComLineOverride(1, "fd:" + std::to_string(fds[0]));
  g_line = std::make_shared<CountingLine>(platform::OpenComLine(1));
  platform::AttachComLineForTest(1, g_line);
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
  const auto* bytes = reinterpret_cast<const uint8_t*>(page.data());
  PageFigure(caller, page.size(), "one write() of the page (floor)", [&] {
    if (write(fds[0], page.data(), page.size()) != static_cast<ssize_t>(page.size())) std::abort();
    g_line->CountWrite();
  });
  PageFigure(caller, page.size(), "PortSend byte by byte", [&] {
    for (char c : page) PortSend(static_cast<uint8_t>(c));
  });
  PageFigure(caller, page.size(), "PortSendString, as the output operations send",
             [&] { PortSendString(bytes, page.size()); });
  const std::string glyphs = GlyphListingPage();
  const auto send_glyphs = [&] { PortSendString(reinterpret_cast<const uint8_t*>(glyphs.data()), glyphs.size()); };
  const double plain_glyphs_ms = PageFigure(caller, glyphs.size(), "glyph page, plain line", send_glyphs);
  PortClose();

  // The same glyph page on a utf8: line.
  int utf8_fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, utf8_fds) != 0) return 1;
  platform::SetComLineOverride(2, "utf8:fd:" + std::to_string(utf8_fds[0]));
  g_line = std::make_shared<CountingLine>(platform::OpenComLine(2));
  platform::AttachComLineForTest(2, g_line);
  PortOpen(2);
  PortSetLine(115200, 8, 0, 1);
  const double utf8_ms = PageFigure(utf8_fds[1], Utf8Size(glyphs), "glyph page, utf8: line", send_glyphs);
  PortClose();
  std::printf("glyph page on the utf8: line: %.2fx the plain line\n", utf8_ms / plain_glyphs_ms);
  return 0;
}
