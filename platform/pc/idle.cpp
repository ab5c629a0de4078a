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
#include "platform/pc/idle_state.h"
#include "platform/pc/machine_state.h"

namespace platform {
namespace {

constexpr int kTickMs = static_cast<int>(kBiosTickMs);
// Poll's time-outs may end a little before the second turns on the time of
// day; waking just after it keeps a second's checks to one wake-up.
constexpr uint32_t kPastTheSecondMs = 2;

IdleState& State() { return MachineState<IdleState>(); }
// Wiring, not state: set once at the program's start, kept across Machines.
WaitHook g_hook;

void DrainWake() {
  uint64_t count = 0;
  if (State().wake_fd >= 0) {
    [[maybe_unused]] const ssize_t ignored = read(State().wake_fd, &count, sizeof count);
  }
}

int MsToNextTick() {
  const int into_tick = static_cast<int>(MonotonicMs() % kTickMs);
  return kTickMs - into_tick;
}

// Level, not edge: what is already waiting ends the wait before it blocks.
bool SomethingWaiting() {
  if (g_hook.key_waiting != nullptr && g_hook.key_waiting()) return true;
  for (WaitReadyCheck check : State().ready_checks) {
    if (check()) return true;
  }
  return false;
}

IdleWake Poll(bool with_read_fds, bool with_lines, int timeout_ms) {
  IdleState& idle = State();
  std::vector<pollfd> fds;
  fds.reserve(1 + idle.read_fds.size() + kMaxWaitLines);
  fds.push_back({idle.wake_fd, POLLIN, 0});
  if (with_read_fds) {
    for (int fd : idle.read_fds) fds.push_back({fd, POLLIN, 0});
  }
  const size_t first_line = fds.size();
  if (with_lines && g_hook.line_read_fds != nullptr && g_hook.take_line_input != nullptr) {
    int lines[kMaxWaitLines];
    const size_t count = g_hook.line_read_fds(lines, kMaxWaitLines);
    for (size_t i = 0; i < count; ++i) fds.push_back({lines[i], POLLIN, 0});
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
    if (i >= first_line) {
      // The caller's byte, taken here instead of by the line's I/O thread.
      g_hook.take_line_input(fds[i].fd);
      if (result == IdleWake::kTimeout) result = IdleWake::kWoken;
      continue;
    }
    result = IdleWake::kReadable;
    // A hung-up terminal stays "ready" for ever; polling it again would spin.
    if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) RemoveIdleReadFd(fds[i].fd);
  }
  return result;
}

// The virtual clock stands for the time the wait would have slept.
void SleepOnVirtualClock(uint32_t ms) {
  State().waits_blocked.fetch_add(1, std::memory_order_relaxed);
  AdvanceVirtualClockMs(ms);
  DrainWake();
}

void RealDelayMs(uint32_t ms) {
  // The sysop sees what was written before the pause, not after it.
  if (g_hook.present_console != nullptr) g_hook.present_console();
  const uint64_t deadline = MonotonicMs() + ms;
  for (;;) {
    ServiceSignalsInWait();
    const uint64_t now = MonotonicMs();
    if (now >= deadline) return;
    WaitForWakeOrTimeout(static_cast<int>(deadline - now));
  }
}

}  // namespace

void SetWaitHook(const WaitHook& hook) { g_hook = hook; }

const WaitHook& CurrentWaitHook() { return g_hook; }

void ServiceSignalsInWait() {
  if (g_hook.service_signals != nullptr) g_hook.service_signals();
}

// What the program wrote goes out before it sleeps: the sysop's screen and
// the caller's bytes held for batching.
void FinishOutputBeforeBlocking() {
  const WaitHook& hook = g_hook;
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

IdleWake WaitForIdleEvent(int timeout_ms) { return Poll(true, false, timeout_ms); }

void WaitForWakeOrTimeout(int timeout_ms) { Poll(false, false, timeout_ms); }

void WaitForEvent(uint32_t timeout_ms) {
  FinishOutputBeforeBlocking();
  ServiceSignalsInWait();
  if (!SomethingWaiting()) {
    // A lone Esc read so far becomes a key once its pause is over.
    if (g_hook.ms_until_key_decided != nullptr) {
      timeout_ms = std::min(timeout_ms, g_hook.ms_until_key_decided());
    }
    const uint32_t to_next_second = MsToNextSecondOfDay();
    if (VirtualClockInUse()) {
      SleepOnVirtualClock(std::min(timeout_ms, to_next_second));
    } else {
      Poll(true, true, static_cast<int>(std::min(timeout_ms, to_next_second + kPastTheSecondMs)));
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

// Called from signal handlers and device threads, which may outlive the Machine.
void WakeIdle() {
  const IdleState* idle = MachineStateIfMade<IdleState>();
  if (idle == nullptr) return;
  const uint64_t one = 1;
  const int fd = idle->wake_fd;
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t ignored = write(fd, &one, sizeof one);
  }
}

void AddWaitReadyCheck(WaitReadyCheck check) {
  auto& checks = State().ready_checks;
  if (check == nullptr || std::find(checks.begin(), checks.end(), check) != checks.end()) return;
  checks.push_back(check);
}

void RemoveWaitReadyCheck(WaitReadyCheck check) { std::erase(State().ready_checks, check); }

void AddIdleReadFd(int fd) {
  auto& fds = State().read_fds;
  if (fd < 0 || std::find(fds.begin(), fds.end(), fd) != fds.end()) return;
  fds.push_back(fd);
}

void RemoveIdleReadFd(int fd) { std::erase(State().read_fds, fd); }

uint64_t WaitsBlockedSoFar() { return State().waits_blocked.load(std::memory_order_relaxed); }

IdleState::IdleState() : wake_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

IdleState::~IdleState() {
  if (wake_fd >= 0) close(wake_fd);
}

}  // namespace platform
