// Blocking instead of busy-waiting: a poll() on an eventfd that WakeIdle
// signals, the registered input descriptors and the next 55 ms tick.
#include "platform/idle.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/program.h"

namespace platform {
namespace {

constexpr int kTickMs = 55;

struct IdleState {
  int wake_fd = -1;
  std::vector<int> read_fds;
};

// Made before main() runs, so WakeIdle never has to create it from a signal handler.
IdleState MakeIdleState() {
  IdleState s;
  s.wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return s;
}

IdleState g_idle = MakeIdleState();

void DrainWake() {
  uint64_t count = 0;
  if (g_idle.wake_fd >= 0) {
    [[maybe_unused]] const ssize_t ignored = read(g_idle.wake_fd, &count, sizeof count);
  }
}

int MsToNextTick() {
  const int into_tick = static_cast<int>(MonotonicMs() % kTickMs);
  return kTickMs - into_tick;
}

IdleWake Poll(bool with_read_fds, int timeout_ms) {
  std::vector<pollfd> fds;
  fds.push_back({g_idle.wake_fd, POLLIN, 0});
  if (with_read_fds) {
    for (int fd : g_idle.read_fds) fds.push_back({fd, POLLIN, 0});
  }
  const int ready = poll(fds.data(), fds.size(), timeout_ms);
  if (ready <= 0) return ready < 0 && errno == EINTR ? IdleWake::kWoken : IdleWake::kTimeout;
  IdleWake result = IdleWake::kTimeout;
  if (fds[0].revents != 0) {
    DrainWake();
    result = IdleWake::kWoken;
  }
  for (std::size_t i = 1; i < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    result = IdleWake::kReadable;
    // A hung-up terminal stays "ready" for ever; polling it again would spin.
    if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) RemoveIdleReadFd(fds[i].fd);
  }
  return result;
}

}  // namespace

IdleWake WaitForIdleEvent(int timeout_ms) { return Poll(true, timeout_ms); }

void WaitForWakeOrTimeout(int timeout_ms) { Poll(false, timeout_ms); }

void ReleaseTimeSlice() {
  ConsolePresent();
  if (VirtualClockInUse()) {
    AdvanceVirtualClockMs(kTickMs);
    DrainWake();
  } else {
    WaitForIdleEvent(MsToNextTick());
  }
  ServicePendingSignals();
}

void WakeIdle() {
  const uint64_t one = 1;
  if (g_idle.wake_fd >= 0) {
    [[maybe_unused]] const ssize_t ignored = write(g_idle.wake_fd, &one, sizeof one);
  }
}

void AddIdleReadFd(int fd) {
  if (fd < 0 || std::find(g_idle.read_fds.begin(), g_idle.read_fds.end(), fd) != g_idle.read_fds.end()) return;
  g_idle.read_fds.push_back(fd);
}

void RemoveIdleReadFd(int fd) { std::erase(g_idle.read_fds, fd); }

void ResetIdleForTest() {
  g_idle.read_fds.clear();
  DrainWake();
}

}  // namespace platform
