// Blocking instead of busy-waiting: one poll() on an eventfd that WakeIdle
// signals, the event sources' descriptors (input, and output they hold) and
// the wait's own deadline. Every deadline counts on the monotonic clock (the
// PC's time of day too, from its start on), so a step of the wall clock
// has nothing to wake.
#include "platform/pc/idle.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/pc/clock.h"
#include "platform/pc/idle_state.h"
#include "platform/pc/machine_state.h"

namespace platform {
namespace {

constexpr int kTickMs = static_cast<int>(kBiosTickMs);
// Deadlines on the time of day fall on a second; poll's time-outs may end a
// little before it turns, and waking just after it saves a second wake-up.
constexpr uint32_t kPastTheDeadlineMs = 2;

IdleState& State() { return MachineState<IdleState>(); }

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

// A copy: a callback may add or remove sources while the wait walks them.
std::vector<EventSource> Sources() {
  std::vector<EventSource> sources;
  sources.reserve(State().sources.size());
  for (const IdleState::Registered& entry : State().sources) sources.push_back(entry.source);
  return sources;
}

void BeforeBlocking() {
  for (const EventSource& source : Sources()) {
    if (source.before_block != nullptr) source.before_block(source.context);
  }
}

// Level, not edge: what is already waiting ends the wait before it blocks.
bool SomethingWaiting() {
  for (const EventSource& source : Sources()) {
    if (source.ready != nullptr && source.ready(source.context)) return true;
  }
  return false;
}

uint32_t MsUntilSourcesDue() {
  uint32_t due = kNothingDue;
  for (const EventSource& source : Sources()) {
    if (source.ms_until_due != nullptr) due = std::min(due, source.ms_until_due(source.context));
  }
  return due;
}

int PollTimeout(uint32_t timeout_ms) {
  if (timeout_ms == kWaitForever) return -1;
  return static_cast<int>(std::min<uint64_t>(uint64_t{timeout_ms} + kPastTheDeadlineMs, INT_MAX));
}

// One poll entry per source that polls anything: its input and its output
// (a negative descriptor is skipped by poll).
struct PolledSource {
  EventSource source;
  size_t entry = 0;
};

void AddSourceDescriptors(std::vector<PolledSource>& polled, std::vector<pollfd>& fds) {
  for (const EventSource& source : Sources()) {
    const int read_fd = source.read_fd != nullptr ? source.read_fd(source.context) : -1;
    const int write_fd = source.write_fd != nullptr ? source.write_fd(source.context) : -1;
    if (read_fd < 0 && write_fd < 0) continue;
    polled.push_back({source, fds.size()});
    fds.push_back({read_fd, POLLIN, 0});
    fds.push_back({write_fd, POLLOUT, 0});
  }
}

void HandleReadySources(const std::vector<PolledSource>& polled, const std::vector<pollfd>& fds) {
  for (const PolledSource& entry : polled) {
    const EventSource& source = entry.source;
    if (fds[entry.entry].revents != 0 && source.on_readable != nullptr) source.on_readable(source.context);
    if (fds[entry.entry + 1].revents != 0 && source.on_writable != nullptr) source.on_writable(source.context);
  }
}

// Polls the wake-up, the sources and, when given, one descriptor of the
// caller's; true when that one is ready.
bool Block(int timeout_ms, int also_fd = -1) {
  IdleState& idle = State();
  std::vector<PolledSource> polled;
  std::vector<pollfd> fds;
  fds.push_back({idle.wake_fd, POLLIN, 0});
  fds.push_back({also_fd, POLLIN, 0});
  AddSourceDescriptors(polled, fds);
  ++idle.waits_blocked;
  if (poll(fds.data(), fds.size(), timeout_ms) <= 0) return false;
  if (fds[0].revents != 0) DrainWake();
  HandleReadySources(polled, fds);
  return fds[1].revents != 0;
}

// The virtual clock stands for the time the wait would have slept.
void SleepOnVirtualClock(uint32_t ms) {
  ++State().waits_blocked;
  AdvanceVirtualClockMs(ms);
  DrainWake();
}

void RealDelayMs(uint32_t ms) {
  // The sysop sees what was written before the pause, not after it.
  BeforeBlocking();
  const uint64_t deadline = MonotonicMs() + ms;
  for (;;) {
    ServiceEventSources();
    const uint64_t now = MonotonicMs();
    if (now >= deadline) return;
    Block(static_cast<int>(std::min<uint64_t>(deadline - now, MsUntilSourcesDue())));
  }
}

}  // namespace

EventSourceId AddEventSource(const EventSource& source) {
  // Ids are never reused, not even by the next Machine: a stale one removes nothing.
  static EventSourceId next_id = 1;
  const EventSourceId id = next_id++;
  State().sources.push_back({id, source});
  return id;
}

void RemoveEventSource(EventSourceId id) {
  IdleState* idle = MachineStateIfMade<IdleState>();
  if (idle == nullptr) return;
  std::erase_if(idle->sources, [id](const IdleState::Registered& entry) { return entry.id == id; });
}

void ServiceEventSources() {
  for (const EventSource& source : Sources()) {
    if (source.service != nullptr) source.service(source.context);
  }
}

void DelayMs(uint32_t ms) {
  if (VirtualClockInUse()) {
    ServiceEventSources();
    AdvanceVirtualClockMs(ms);
    return;
  }
  RealDelayMs(ms);
}

void WaitForEvent(uint32_t timeout_ms) {
  BeforeBlocking();
  ServiceEventSources();
  if (!SomethingWaiting()) {
    timeout_ms = std::min(timeout_ms, MsUntilSourcesDue());
    if (VirtualClockInUse()) {
      // At most to the next second, as the status line's clock counts them.
      SleepOnVirtualClock(std::min(timeout_ms, MsToNextSecondOfDay()));
    } else {
      Block(PollTimeout(timeout_ms));
    }
  }
  ServiceEventSources();
}

void ReleaseTimeSlice() {
  BeforeBlocking();
  if (VirtualClockInUse()) {
    SleepOnVirtualClock(kTickMs);
  } else {
    Block(static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(MsToNextTick()), MsUntilSourcesDue())));
  }
  ServiceEventSources();
}

void WaitUntilReadable(int fd) {
  for (;;) {
    BeforeBlocking();
    ServiceEventSources();
    const uint32_t due = MsUntilSourcesDue();
    if (Block(due == kNothingDue ? -1 : static_cast<int>(due), fd)) return;
  }
}

// Called from signal handlers, which may outlive the Machine.
void WakeIdle() {
  const IdleState* idle = MachineStateIfMade<IdleState>();
  if (idle == nullptr) return;
  const uint64_t one = 1;
  const int fd = idle->wake_fd;
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t ignored = write(fd, &one, sizeof one);
  }
}

uint64_t WaitsBlockedSoFar() { return State().waits_blocked; }

IdleState::IdleState() : wake_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

IdleState::~IdleState() {
  if (wake_fd >= 0) close(wake_fd);
}

}  // namespace platform
