// The floors the benchmarks measure beside the door, each the least a program
// can do for the same job:
//   bench_floor wake        wakes once a second from poll() and does nothing
//                           else (an idle door's floor);
//   bench_floor echo        echoes what it reads on stdin to stdout, one
//                           read() and one write() a burst (a bare C echo);
//   bench_floor page FILE   writes FILE's bytes to stdout in one write() for
//                           every read() on stdin (a listing page's floor).
// Each ends when stdin does.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool WriteAll(const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t put = write(STDOUT_FILENO, bytes, count);
    if (put <= 0) return false;
    bytes += put;
    count -= static_cast<size_t>(put);
  }
  return true;
}

int Wake() {
  for (;;) poll(nullptr, 0, 1000);
}

// For every read() on stdin, `reply(bytes, count)`; ends at the end of stdin.
template <typename Reply>
int ServeReads(Reply reply) {
  char bytes[65536];
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
    if (got <= 0) return 0;
    if (!reply(bytes, static_cast<size_t>(got))) return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "wake") return Wake();
  if (mode == "echo") return ServeReads(WriteAll);
  if (mode == "page" && argc > 2) {
    std::ifstream file(argv[2], std::ios::binary);
    const std::string page{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return ServeReads([&](const char*, size_t) { return WriteAll(page.data(), page.size()); });
  }
  std::fprintf(stderr, "usage: bench_floor wake | echo | page FILE\n");
  return 2;
}
