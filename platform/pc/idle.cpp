// Blocking instead of busy-waiting: a poll() on an eventfd that WakeIdle
// signals, the registered input descriptors and the wait's own time-out.
#include "platform/pc/idle.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/pc/clock.h"

namespace platform {
namespace {

constexpr int kTickMs = static_cast<int>(kBiosTickMs);
// Poll's time-outs may end a little before the second turns on the time of
// day; waking just after it keeps a second's checks to one wake-up.
constexpr uint32_t kPastTheSecondMs = 2;

struct IdleState {
  int wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  std::vector<int> read_fds;
  std::vector<WaitReadyCheck> ready_checks;
  std::atomic<uint64_t> waits_blocked{0};
  WaitHook hook;
};

// Made before main() runs, so WakeIdle never has to create it from a signal handler.
IdleState& Idle() {
  static IdleState state;
  return state;
}
[[maybe_unused]] const bool g_idle_made_early = (Idle(), true);

void DrainWake() {
  uint64_t count = 0;
  if (Idle().wake_fd >= 0) {
    [[maybe_unused]] const ssize_t ignored = read(Idle().wake_fd, &count, sizeof count);
  }
}

int MsToNextTick() {
  const int into_tick = static_cast<int>(MonotonicMs() % kTickMs);
  return kTickMs - into_tick;
}

// Level, not edge: what is already waiting ends the wait before it blocks.
bool SomethingWaiting() {
  if (Idle().hook.key_waiting != nullptr && Idle().hook.key_waiting()) return true;
  for (WaitReadyCheck check : Idle().ready_checks) {
    if (check()) return true;
  }
  return false;
}

IdleWake Poll(bool with_read_fds, int timeout_ms) {
  IdleState& idle = Idle();
  std::vector<pollfd> fds;
  fds.push_back({idle.wake_fd, POLLIN, 0});
  if (with_read_fds) {
    for (int fd : idle.read_fds) fds.push_back({fd, POLLIN, 0});
  }
  idle.waits_blocked.fetch_add(1, std::memory_order_relaxed);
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

// The virtual clock stands for the time the wait would have slept.
void SleepOnVirtualClock(uint32_t ms) {
  Idle().waits_blocked.fetch_add(1, std::memory_order_relaxed);
  AdvanceVirtualClockMs(ms);
  DrainWake();
}

void RealDelayMs(uint32_t ms) {
  // The sysop sees what was written before the pause, not after it.
  if (Idle().hook.present_console != nullptr) Idle().hook.present_console();
  const uint64_t deadline = MonotonicMs() + ms;
  for (;;) {
    ServiceSignalsInWait();
    const uint64_t now = MonotonicMs();
    if (now >= deadline) return;
    WaitForWakeOrTimeout(static_cast<int>(deadline - now));
  }
}

}  // namespace

void SetWaitHook(const WaitHook& hook) { Idle().hook = hook; }

const WaitHook& CurrentWaitHook() { return Idle().hook; }

void ServiceSignalsInWait() {
  if (Idle().hook.service_signals != nullptr) Idle().hook.service_signals();
}

// What the program wrote goes out before it sleeps: the sysop's screen and
// the caller's bytes held for batching.
void FinishOutputBeforeBlocking() {
  const WaitHook& hook = Idle().hook;
  if (hook.present_console != nullptr) hook.present_console();
  if (hook.release_held_output != nullptr) hook.release_held_output();
}

void DelayMs(uint32_t ms) {
  if (VirtualClockInUse()) {
    ServiceSignalsInWait();
    AdvanceVirtualClockMs(ms);
    return;
  }
  RealDelayMs(ms);
}

IdleWake WaitForIdleEvent(int timeout_ms) { return Poll(true, timeout_ms); }

void WaitForWakeOrTimeout(int timeout_ms) { Poll(false, timeout_ms); }

void WaitForEvent(uint32_t timeout_ms) {
  FinishOutputBeforeBlocking();
  ServiceSignalsInWait();
  if (!SomethingWaiting()) {
    // A lone Esc read so far becomes a key once its pause is over.
    if (Idle().hook.ms_until_key_decided != nullptr) {
      timeout_ms = std::min(timeout_ms, Idle().hook.ms_until_key_decided());
    }
    const uint32_t to_next_second = MsToNextSecondOfDay();
    if (VirtualClockInUse()) {
      SleepOnVirtualClock(std::min(timeout_ms, to_next_second));
    } else {
      WaitForIdleEvent(static_cast<int>(std::min(timeout_ms, to_next_second + kPastTheSecondMs)));
    }
  }
  ServiceSignalsInWait();
}

void ReleaseTimeSlice() {
  FinishOutputBeforeBlocking();
  if (VirtualClockInUse()) {
    SleepOnVirtualClock(kTickMs);
  } else {
    WaitForIdleEvent(MsToNextTick());
  }
  ServiceSignalsInWait();
}

void WakeIdle() {
  const uint64_t one = 1;
  const int fd = Idle().wake_fd;
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t ignored = write(fd, &one, sizeof one);
  }
}

void AddWaitReadyCheck(WaitReadyCheck check) {
  auto& checks = Idle().ready_checks;
  if (check == nullptr || std::find(checks.begin(), checks.end(), check) != checks.end()) return;
  checks.push_back(check);
}

void RemoveWaitReadyCheck(WaitReadyCheck check) { std::erase(Idle().ready_checks, check); }

void AddIdleReadFd(int fd) {
  auto& fds = Idle().read_fds;
  if (fd < 0 || std::find(fds.begin(), fds.end(), fd) != fds.end()) return;
  fds.push_back(fd);
}

void RemoveIdleReadFd(int fd) { std::erase(Idle().read_fds, fd); }

uint64_t WaitsBlockedSoFar() { return Idle().waits_blocked.load(std::memory_order_relaxed); }

void ResetIdleForTest() {
  Idle().read_fds.clear();
  Idle().ready_checks.clear();
  DrainWake();
}

}  // namespace platform
