// The caller's end of the lines the Python benchmarks time, so that nothing
// slower than a C++ caller sits in a timed path: the scripts start the doors
// and their floors and hand this program their lines; it reads orders on
// stdin, one a line, fields separated by tabs, and answers each on stdout
// with one line.
//
//   line_caller [FD...]     line 0, 1, ... is the inherited descriptor FD...
//
// Orders (LINE: an index into the lines; PID: the process at its far end):
//   send LINE TEXT          writes TEXT (\r, \n, \t, \\ escaped)       -> ok
//   expect LINE TEXT        reads until TEXT has arrived                -> ok
//   keys LINE PID COUNT     COUNT keys typed one at a time, each timed until
//                           its echo has arrived                        -> T...;CPU SWITCHES
//   pages LINE PID COUNT PROMPT
//                           COUNT times a C, timed until PROMPT has arrived
//                                                                       -> T...;READS...;CPU...
//   save LINE PROMPT FILE   a C, and what arrives until PROMPT into FILE -> ok
//   typed FROM PID TEXT TO  once PID sleeps and what line TO holds is read,
//                           TEXT in one write on line FROM, timed until each
//                           of its bytes has arrived on line TO in turn  -> T
//   asleep PID              waits until PID sleeps                      -> ok
//   hangup LINE PID         line LINE closed, timed until PID has ended -> T
//   threads PID             the threads PID runs                        -> N
//   start HOW MARKER PROGRAM ARG...
//                           PROGRAM started on a new socket pair, timed until
//                           MARKER has arrived (HOW com1: the pair as its
//                           DOOR_COM1=fd:N, headless; stdout: as its
//                           standard output), then killed               -> T
// Times are in microseconds; CPU is PID's CPU time in nanoseconds and
// SWITCHES its context switches, all threads, counted from when PID sleeps
// before the first key or page until it sleeps again after the last; READS the
// read() calls a page took (on a SOCK_SEQPACKET line, the door's writes). An
// order that cannot be done ends the program with status 1.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& why) {
  std::cerr << "line_caller: " << why << "\n";
  std::exit(1);
}

double MicrosecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) Fail("the line would not take what was sent");
    done += static_cast<size_t>(put);
  }
}

// One line's caller end: what arrived past what was last waited for is kept.
class Line {
 public:
  explicit Line(int fd) : fd_(fd) {}

  void Send(const std::string& bytes) const { WriteAll(fd_, bytes); }

  // What has arrived and not been waited for is dropped, and what the line
  // holds now is read and dropped too.
  void Drop() {
    rest_.clear();
    char bytes[65536];
    while (recv(fd_, bytes, sizeof bytes, MSG_DONTWAIT) > 0) {
    }
  }

  // Reads until each byte of `bytes` has arrived in turn, whatever came between.
  void ReadThrough(const std::string& bytes) {
    size_t matched = 0;
    size_t at = 0;
    for (;;) {
      for (; at < rest_.size() && matched < bytes.size(); ++at) matched += rest_[at] == bytes[matched];
      if (matched == bytes.size()) break;
      char more[65536];
      const ssize_t got = read(fd_, more, sizeof more);
      if (got <= 0) Fail("the line ended before all the typed bytes had arrived");
      rest_.append(more, static_cast<size_t>(got));
    }
    rest_.erase(0, at);
  }

  // Closes the line as a caller hanging up does.
  void HangUp() {
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    fd_ = -1;
  }

  // Reads until `marker` has arrived; the read() calls it took. What came
  // before the marker is in `seen` when asked for.
  int ReadUntil(const std::string& marker, std::string* seen = nullptr) {
    int reads = 0;
    size_t at;
    while ((at = rest_.find(marker)) == std::string::npos) {
      char bytes[65536];
      const ssize_t got = read(fd_, bytes, sizeof bytes);
      if (got <= 0) Fail("the line ended before \"" + marker + "\"");
      rest_.append(bytes, static_cast<size_t>(got));
      ++reads;
    }
    if (seen != nullptr) *seen = rest_.substr(0, at + marker.size());
    rest_.erase(0, at + marker.size());
    return reads;
  }

 private:
  int fd_;
  std::string rest_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> TasksOf(int pid) {
  std::vector<std::string> tasks;
  const std::string directory = "/proc/" + std::to_string(pid) + "/task";
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return tasks;
  while (const dirent* entry = readdir(listing)) {
    if (entry->d_name[0] != '.') tasks.push_back(directory + "/" + entry->d_name);
  }
  closedir(listing);
  return tasks;
}

// CPU time and context switches of all of a process's threads so far.
struct Counters {
  long long cpu_ns = 0;
  long long switches = 0;
};

Counters CountersOf(int pid) {
  Counters total;
  for (const std::string& task : TasksOf(pid)) {
    total.cpu_ns += std::atoll(ReadFile(task + "/schedstat").c_str());
    std::istringstream status(ReadFile(task + "/status"));
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:")) {
        total.switches += std::atoll(line.substr(line.find(':') + 1).c_str());
      }
    }
  }
  return total;
}

bool AllAsleep(int pid) {
  for (const std::string& task : TasksOf(pid)) {
    const std::string stat = ReadFile(task + "/stat");
    const size_t name_end = stat.rfind(')');
    if (name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] == 'R') return false;
  }
  return true;
}

// The counters once every thread of `pid` has gone back to sleep (a second
// at most), so that what it does for the last key or page is counted.
Counters CountersAsleep(int pid) {
  const auto give_up = Clock::now() + std::chrono::seconds(1);
  while (!AllAsleep(pid) && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::microseconds(20));
  return CountersOf(pid);
}

std::string Unescaped(const std::string& text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      bytes += text[i];
      continue;
    }
    const char code = text[++i];
    bytes += code == 'r' ? '\r' : code == 'n' ? '\n' : code == 't' ? '\t' : code;
  }
  return bytes;
}

std::vector<std::string> Fields(const std::string& order) {
  std::vector<std::string> fields;
  std::istringstream in(order);
  std::string field;
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

template <typename Numbers>
std::string Joined(const Numbers& numbers) {
  std::ostringstream out;
  for (const auto& n : numbers) out << (&n == &*std::begin(numbers) ? "" : " ") << n;
  return out.str();
}

class Caller {
 public:
  explicit Caller(std::vector<Line> lines) : lines_(std::move(lines)) {}

  std::string Do(const std::vector<std::string>& f) {
    const std::string& order = f[0];
    if (order == "send" && f.size() == 3) {
      LineAt(f[1]).Send(Unescaped(f[2]));
      return "ok";
    }
    if (order == "expect" && f.size() == 3) {
      LineAt(f[1]).ReadUntil(Unescaped(f[2]));
      return "ok";
    }
    if (order == "keys" && f.size() == 4) return Keys(LineAt(f[1]), std::stoi(f[2]), std::stoi(f[3]));
    if (order == "pages" && f.size() == 5) {
      return Pages(LineAt(f[1]), std::stoi(f[2]), std::stoi(f[3]), Unescaped(f[4]));
    }
    if (order == "save" && f.size() == 4) return Save(LineAt(f[1]), Unescaped(f[2]), f[3]);
    if (order == "typed" && f.size() == 5) return Typed(LineAt(f[1]), std::stoi(f[2]), Unescaped(f[3]), LineAt(f[4]));
    if (order == "asleep" && f.size() == 2) {
      CountersAsleep(std::stoi(f[1]));
      return "ok";
    }
    if (order == "hangup" && f.size() == 3) return HangUp(LineAt(f[1]), std::stoi(f[2]));
    if (order == "threads" && f.size() == 2) return std::to_string(TasksOf(std::stoi(f[1])).size());
    if (order == "start" && f.size() >= 4) return Start(f);
    Fail("no such order: " + order);
  }

 private:
  Line& LineAt(const std::string& index) {
    const size_t at = std::stoul(index);
    if (at >= lines_.size()) Fail("no line " + index);
    return lines_[at];
  }

  static std::string Keys(Line& line, int pid, int count) {
    std::vector<double> times;
    const Counters before = CountersAsleep(pid);
    for (int i = 0; i < count; ++i) {
      const std::string key(1, static_cast<char>('A' + i % 12));
      const auto start = Clock::now();
      line.Send(key);
      line.ReadUntil(key);
      times.push_back(MicrosecondsSince(start));
    }
    const Counters after = CountersAsleep(pid);
    return Joined(times) + ";" + std::to_string(after.cpu_ns - before.cpu_ns) + " " +
           std::to_string(after.switches - before.switches);
  }

  static std::string Pages(Line& line, int pid, int count, const std::string& prompt) {
    std::vector<double> times;
    std::vector<int> reads;
    std::vector<long long> cpu;
    for (int i = 0; i < count; ++i) {
      const Counters before = CountersAsleep(pid);
      const auto start = Clock::now();
      line.Send("C");
      reads.push_back(line.ReadUntil(prompt));
      times.push_back(MicrosecondsSince(start));
      cpu.push_back(CountersAsleep(pid).cpu_ns - before.cpu_ns);
    }
    return Joined(times) + ";" + Joined(reads) + ";" + Joined(cpu);
  }

  static std::string Save(Line& line, const std::string& prompt, const std::string& path) {
    std::string page;
    line.Send("C");
    line.ReadUntil(prompt, &page);
    std::ofstream(path, std::ios::binary) << page;
    return "ok";
  }

  static std::string Typed(Line& from, int pid, const std::string& text, Line& to) {
    CountersAsleep(pid);
    to.Drop();
    const auto start = Clock::now();
    from.Send(text);
    to.ReadThrough(text);
    return std::to_string(MicrosecondsSince(start));
  }

  static std::string HangUp(Line& line, int pid) {
    const int ended = pidfd_open(pid, 0);
    if (ended < 0) Fail("no process " + std::to_string(pid));
    pollfd until_ended{ended, POLLIN, 0};
    const auto start = Clock::now();
    line.HangUp();
    while (poll(&until_ended, 1, -1) < 0) {
    }
    const double took = MicrosecondsSince(start);
    close(ended);
    return std::to_string(took);
  }

  // f: start HOW MARKER PROGRAM ARG...
  static std::string Start(const std::vector<std::string>& f) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) Fail("no socket pair");
    const bool on_stdout = f[1] == "stdout";
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (!on_stdout && (entry.starts_with("DOOR_COM1=") || entry.starts_with("DOOR_CONSOLE="))) continue;
      environment.push_back(entry);
    }
    if (!on_stdout) {
      environment.push_back("DOOR_COM1=fd:3");
      environment.push_back("DOOR_CONSOLE=none");
    }
    std::vector<char*> env_pointers, argv;
    for (std::string& e : environment) env_pointers.push_back(e.data());
    env_pointers.push_back(nullptr);
    for (size_t i = 3; i < f.size(); ++i) argv.push_back(const_cast<char*>(f[i].c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (on_stdout) {
      posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    Line line(pair[0]);
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), env_pointers.data()) != 0) {
      Fail("cannot start " + f[3]);
    }
    line.ReadUntil(Unescaped(f[2]));
    const double took = MicrosecondsSince(start);
    posix_spawn_file_actions_destroy(&actions);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(pair[0]);
    close(pair[1]);
    return std::to_string(took);
  }

  std::vector<Line> lines_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<Line> lines;
  for (int i = 1; i < argc; ++i) {
    const int fd = std::atoi(argv[i]);
    fcntl(fd, F_SETFD, FD_CLOEXEC);  // a program this starts gets only the line it is given
    lines.emplace_back(fd);
  }
  Caller caller(std::move(lines));
  std::string order;
  while (std::getline(std::cin, order)) std::cout << caller.Do(Fields(order)) << std::endl;
  return 0;
}
