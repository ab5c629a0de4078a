// The door library on a socket pair standing in for the caller's line, beside
// a bare program doing the same job on a second socket pair, in runs that
// alternate with the floor's, the whole process and the caller (a child
// process) pinned to one core:
//   1. keystroke round trip: the caller's byte in through the UART, receive
//      interrupt and ring, echoed back through PortSend (the driver alone),
//      and through DoorReadKey and DoorWrite (as the request entry echoes);
//      floor: read() and write() of the byte;
//   2. a listing page as the door sends it: from the caller's C at the flag
//      prompt through the pager's page (ShowListingPage, its small writes one
//      by one) and the redrawn prompt, until the prompt is complete at the
//      caller: the door's CPU time (all its threads), the time at the caller
//      and the writes that reached the line; floor: one write() of the same
//      bytes for the caller's key.
// Prints p50 and p99 over all runs beside the floor's, and the ratios ours
// over the floor beside their aims.
//
//   serial_roundtrip [--runs N] [--keys N] [--pages N] [--core N] [--utf8]
//
// --utf8 sends the page over a utf8: line, with accented letters and block
// glyphs in every listing line.
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/bench_stats.h"
#include "door/listing_pager.h"
#include "door/request_session.h"
#include "doorlib/input.h"
#include "doorlib/library.h"
#include "doorlib/output.h"
#include "doorlib/serial.h"
#include "doorlib/session.h"
#include "platform/line/line_open.h"
#include "platform/machine.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "platform/pc/line_backend.h"
#include "platform/pc/portio.h"
#include "platform/start.h"
#include "support/com_ports.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kListingName[] = "bench.lst";
constexpr int kListingLines = 36;  // two full pages of 18
const std::string kPromptEnd = "ONTINUE ?:";
// The aims, each ratio ours over the floor: an echo at most 1.2x the bare
// one's at p50 and 1.5x at p99; a page at most 6x the CPU of one write, and
// in one write.
constexpr bench::Aim kEchoP50Aim{1.2};
constexpr bench::Aim kEchoP99Aim{1.5};
constexpr bench::Aim kPageCpuAim{6};
constexpr int kPageWritesAim = 1;

// The caller's line as the door opens it, counting the writes that reach it
// and keeping the bytes while asked to.
class CountingLine : public platform::LineBackend {
 public:
  explicit CountingLine(std::shared_ptr<platform::LineBackend> inner) : inner_(std::move(inner)) {}
  int ReadFd() const override { return inner_->ReadFd(); }
  int WriteFd() const override { return inner_->WriteFd(); }
  size_t Read(uint8_t* bytes, size_t max) override { return inner_->Read(bytes, max); }
  size_t Write(const uint8_t* bytes, size_t count) override {
    const size_t put = inner_->Write(bytes, count);
    if (put > 0) {
      writes_.fetch_add(1);
      const std::lock_guard<std::mutex> hold(kept_lock_);
      if (keeping_) kept_.append(reinterpret_cast<const char*>(bytes), put);
    }
    return put;
  }
  platform::ModemInputs Modem() const override { return inner_->Modem(); }
  void SetModemOutputs(bool dtr, bool rts) override { inner_->SetModemOutputs(dtr, rts); }
  void SetFormat(const platform::LineFormat& format) override { inner_->SetFormat(format); }
  bool FlushPending() override { return inner_->FlushPending(); }

  long Writes() const { return writes_.load(); }
  void Keep(bool on) {
    const std::lock_guard<std::mutex> hold(kept_lock_);
    keeping_ = on;
    kept_.clear();
  }
  std::string Kept() {
    const std::lock_guard<std::mutex> hold(kept_lock_);
    return kept_;
  }

 private:
  std::shared_ptr<platform::LineBackend> inner_;
  std::atomic<long> writes_{0};
  std::mutex kept_lock_;
  bool keeping_ = false;
  std::string kept_;
};

bool ReadFull(int fd, void* into, size_t count) {
  auto* bytes = static_cast<char*>(into);
  while (count > 0) {
    const ssize_t got = read(fd, bytes, count);
    if (got <= 0) return false;
    bytes += got;
    count -= static_cast<size_t>(got);
  }
  return true;
}

void WriteFull(int fd, const void* from, size_t count) {
  const auto* bytes = static_cast<const char*>(from);
  while (count > 0) {
    const ssize_t put = write(fd, bytes, count);
    if (put <= 0) std::exit(1);
    bytes += put;
    count -= static_cast<size_t>(put);
  }
}

double Microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double ProcessCpuMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// What the parent asks of the caller: time `count` keys ('K') or pages ('P')
// on the door's line (`floor` 0) or the floor's (`floor` 1).
struct Command {
  char kind;
  int floor;
  int count;
};

// The caller: a process of its own, so the door's CPU time is the door's alone.
class Caller {
 public:
  Caller(int door_line, int floor_line) : lines_{door_line, floor_line} {}

  [[noreturn]] void Serve(int commands, int results) {
    Command command{};
    while (ReadFull(commands, &command, sizeof command)) {
      const std::vector<double> times =
          command.kind == 'K' ? Keys(command.floor, command.count) : Pages(command.floor, command.count);
      WriteFull(results, times.data(), times.size() * sizeof(double));
    }
    _exit(0);
  }

 private:
  std::vector<double> Keys(int floor, int count) {
    std::vector<double> times;
    const int line = lines_[floor];
    for (int i = 0; i < count; ++i) {
      const char key = static_cast<char>('a' + i % 26);
      char echoed = 0;
      const auto start = Clock::now();
      WriteFull(line, &key, 1);
      if (!ReadFull(line, &echoed, 1) || echoed != key) std::exit(1);
      times.push_back(Microseconds(Clock::now() - start));
    }
    return times;
  }

  // The prompt already drawn, then `count` pages each for a C, then one more
  // C that lets the door's last prompt return.
  std::vector<double> Pages(int floor, int count) {
    std::vector<double> times;
    const int line = lines_[floor];
    ReadThroughPrompt(floor);
    for (int i = 0; i < count; ++i) {
      const auto start = Clock::now();
      WriteFull(line, "C", 1);
      ReadThroughPrompt(floor);
      times.push_back(Microseconds(Clock::now() - start));
    }
    WriteFull(line, "C", 1);
    return times;
  }

  void ReadThroughPrompt(int floor) {
    std::string& seen = seen_[floor];
    char bytes[65536];
    size_t end;
    while ((end = seen.find(kPromptEnd)) == std::string::npos) {
      const ssize_t got = read(lines_[floor], bytes, sizeof bytes);
      if (got <= 0) std::exit(1);
      seen.append(bytes, static_cast<size_t>(got));
    }
    seen.erase(0, end + kPromptEnd.size());
  }

  int lines_[2];
  std::string seen_[2];
};

std::string ListingLine(int number, bool glyphs) {
  char line[96];
  std::snprintf(line, sizeof line, "FILE%04d.ZIP %8d  %-10s%s %d\r\n", number, 1000 + number * 37, "03-14-93",
                glyphs ? "\x82t\x82 \xB0\xB1\xB2\xDB" : "Sample file number", number);
  return line;
}

void WriteListing(bool glyphs) {
  std::ofstream listing(kListingName, std::ios::binary);
  for (int n = 1; n <= kListingLines; ++n) listing << ListingLine(n, glyphs);
}

// The door's side of one run: its state as the pager leaves it between pages.
class Door {
 public:
  Door(CountingLine& line, int commands, int results, int floor_line)
      : line_(line), commands_(commands), results_(results), floor_line_(floor_line) {}

  void Ask(char kind, int floor, int count) {
    const Command command{kind, floor, count};
    WriteFull(commands_, &command, sizeof command);
  }

  std::vector<double> Answer(int count) {
    std::vector<double> times(static_cast<size_t>(count));
    if (!ReadFull(results_, times.data(), times.size() * sizeof(double))) std::exit(1);
    return times;
  }

  // The driver's echo: what the receive interrupt put in the ring, sent back.
  std::vector<double> DriverEcho(int keys) {
    Ask('K', 0, keys);
    for (int i = 0; i < keys; ++i) {
      while (!PortHasInput()) platform::WaitForEvent(1000);
      PortSend(PortRead());
    }
    return Answer(keys);
  }

  // The request entry's echo: the key through the door's key wait, the echo
  // to both screens.
  std::vector<double> DoorEcho(int keys) {
    Ask('K', 0, keys);
    for (int i = 0; i < keys; ++i) DoorWrite(std::string(1, static_cast<char>(DoorReadKey())));
    PortSendGathered();  // the last echo goes out as the door's next key wait would send it
    return Answer(keys);
  }

  std::vector<double> FloorEcho(int keys) {
    Ask('K', 1, keys);
    for (int i = 0; i < keys; ++i) {
      char key;
      if (!ReadFull(floor_line_, &key, 1)) std::exit(1);
      WriteFull(floor_line_, &key, 1);
    }
    return Answer(keys);
  }

  // Pages as the door browses an area: the flag prompt's C, the next page,
  // the prompt again. Per page: the process's CPU time, the line's writes.
  std::vector<double> Pages(int pages, std::vector<double>& cpu_us, std::vector<double>& writes) {
    Ask('P', 0, pages);
    FlagPrompt();
    double cpu = ProcessCpuMicroseconds();
    long written = line_.Writes();
    for (int i = 0; i < pages; ++i) {
      if (i == 1) line_.Keep(true);
      if (RequestSession().ListingFile.Eof()) OpenListing();
      ShowListingPage();
      FlagPrompt();
      if (i == 1) page_ = line_.Kept(), line_.Keep(false);
      const double now = ProcessCpuMicroseconds();
      cpu_us.push_back(now - cpu);
      writes.push_back(static_cast<double>(line_.Writes() - written));
      cpu = now;
      written = line_.Writes();
    }
    return Answer(pages);
  }

  // The same page in one write() for each key.
  std::vector<double> FloorPages(int pages, std::vector<double>& cpu_us) {
    Ask('P', 1, pages);
    WriteFull(floor_line_, page_.data(), page_.size());
    char key;
    if (!ReadFull(floor_line_, &key, 1)) std::exit(1);
    double cpu = ProcessCpuMicroseconds();
    for (int i = 0; i < pages; ++i) {
      WriteFull(floor_line_, page_.data(), page_.size());
      if (!ReadFull(floor_line_, &key, 1)) std::exit(1);
      const double now = ProcessCpuMicroseconds();
      cpu_us.push_back(now - cpu);
      cpu = now;
    }
    return Answer(pages);
  }

  static void OpenListing() {
    if (RequestSession().ListingFile.IsOpen()) RequestSession().ListingFile.Close();
    if (RequestSession().ListingFile.Reset(kListingName) != 0) {
      std::fprintf(stderr, "serial_roundtrip: cannot open %s\n", kListingName);
      std::exit(1);
    }
  }

  size_t PageBytes() const { return page_.size(); }

 private:
  CountingLine& line_;
  int commands_, results_, floor_line_;
  std::string page_;
};

void Append(std::vector<double>& to, const std::vector<double>& more) { to.insert(to.end(), more.begin(), more.end()); }

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::IntOption(argc, argv, "runs", 7);
  const int keys = bench::IntOption(argc, argv, "keys", 300);
  const int pages = bench::IntOption(argc, argv, "pages", 20);
  const bool utf8 = bench::HasFlag(argc, argv, "utf8");
  const int core = bench::ChosenCore(argc, argv);
  bench::PinTo(core);

  char directory[] = "/tmp/serial-roundtrip-XXXXXX";
  if (mkdtemp(directory) == nullptr || chdir(directory) != 0) return 1;
  WriteListing(utf8);

  int door_line[2], floor_line[2], commands[2], results[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, door_line) != 0 || socketpair(AF_UNIX, SOCK_STREAM, 0, floor_line) != 0 ||
      pipe(commands) != 0 || pipe(results) != 0) {
    return 1;
  }
  const pid_t caller = fork();
  if (caller == 0) {
    close(door_line[0]);
    close(floor_line[0]);
    close(commands[1]);
    close(results[0]);
    Caller(door_line[1], floor_line[1]).Serve(commands[0], results[1]);
  }
  close(door_line[1]);
  close(floor_line[1]);
  close(commands[0]);
  close(results[1]);

  static DoorLibrary library;
  static DoorApplication application;
  static platform::Machine machine;
  platform::InstallPlatformHooks();  // the waits release held output, as in the door
  platform::SetComLineOverride(1, std::string(utf8 ? "utf8:" : "") + "fd:" + std::to_string(door_line[0]));
  auto line = std::make_shared<CountingLine>(platform::OpenComLine(1));
  test_support::AttachComLine(1, line);
  DoorSession().BaudRate = 115200;
  DoorSession().ComPort = 1;
  const platform::TimeOfDay now = platform::GetTime();
  DoorSession().StartHour = now.hour;
  DoorSession().StartMinute = now.minute;
  DoorSession().StartSecond = now.second;
  PortOpen(1);
  PortSetLine(115200, 8, 0, 1);
  Door door(*line, commands[1], results[0], floor_line[0]);
  Door::OpenListing();

  std::vector<double> unused_cpu, unused_writes;
  door.Pages(2, unused_cpu, unused_writes);  // warm up, and keep the second page's bytes for the floor
  std::vector<double> driver, door_echo, floor_echo, page_us, page_cpu, page_writes, floor_page_us, floor_page_cpu;
  for (int run = 0; run < runs; ++run) {
    // The floor first in every other run, so neither side always follows the other.
    if (run % 2 == 1) Append(floor_echo, door.FloorEcho(keys));
    Append(driver, door.DriverEcho(keys));
    Append(door_echo, door.DoorEcho(keys));
    if (run % 2 == 0) Append(floor_echo, door.FloorEcho(keys));
    if (run % 2 == 1) Append(floor_page_us, door.FloorPages(pages, floor_page_cpu));
    Append(page_us, door.Pages(pages, page_cpu, page_writes));
    if (run % 2 == 0) Append(floor_page_us, door.FloorPages(pages, floor_page_cpu));
  }
  close(commands[1]);
  waitpid(caller, nullptr, 0);
  PortClose();

  std::printf("door, caller and floor on core %d; %d runs alternating with the floor's%s\n", core, runs,
              utf8 ? "; utf8: line" : "");
  bench::PrintBeside("keystroke round trip, driver (PortRead, PortSend)", "us", driver, floor_echo, "read+write",
                     kEchoP50Aim, kEchoP99Aim);
  bench::PrintBeside("keystroke round trip, door (DoorReadKey, DoorWrite)", "us", door_echo, floor_echo, "read+write",
                     kEchoP50Aim, kEchoP99Aim);
  char what[160];
  std::snprintf(what, sizeof what, "listing page (%zu bytes), door CPU from the key to the prompt", door.PageBytes());
  bench::PrintBeside(what, "us", page_cpu, floor_page_cpu, "one write", kPageCpuAim);
  bench::PrintBeside("listing page, the key until the prompt is complete at the caller", "us", page_us, floor_page_us,
                     "one write");
  const double most_writes = bench::P99(page_writes);
  std::printf("listing page, writes to the line: p50 %.0f, p99 %.0f (floor 1; aim <= %d%s)\n",
              bench::Median(page_writes), most_writes, kPageWritesAim, most_writes <= kPageWritesAim ? "" : ", MISSED");
  unlink(kListingName);
  rmdir(directory);
  return 0;
}
