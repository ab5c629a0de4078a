#include "platform/pc/line_pump.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/pc/idle.h"
#include "platform/pc/output_batcher.h"
#include "platform/pc/steady_ns.h"

namespace platform {

namespace {

// The pump whose line the program's thread is reading in its wait.
thread_local const LinePump* taking_input_in_wait = nullptr;

constexpr size_t kReadChunkBytes = Uart16550::kFifoBytes;
constexpr unsigned long kTimerSlackNs = 1'000;

}  // namespace

bool LinePump::OpenWake() {
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return wake_fd_ >= 0;
}

void LinePump::CloseWake() {
  if (wake_fd_ >= 0) close(wake_fd_);
  wake_fd_ = -1;
  wake_pending_ = false;
}

void LinePump::Start(LineBackend& line) {
  line_ = &line;
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
}

void LinePump::Stop() {
  program_owns_input_ = false;
  if (thread_.joinable()) {
    stop_ = true;
    Kick();
    thread_.join();
  }
  line_ = nullptr;
}

void LinePump::Kick() {
  // The program's thread takes this port's interrupt itself right now: the
  // thread is not woken for it (TakeInputInWait sees to what is left).
  if (taking_input_in_wait == this) return;
  kicks_.fetch_add(1);
  if (wake_fd_ >= 0 && !wake_pending_.exchange(true)) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = write(wake_fd_, &one, sizeof one);
  }
}

size_t LinePump::TryWriteToLine(const std::string& batch) {
  std::unique_lock io(line_io_mutex_, std::try_to_lock);
  return io.owns_lock() ? WriteToLineLocked(batch) : 0;
}

size_t LinePump::WriteToLine(const std::string& batch) {
  std::lock_guard io(line_io_mutex_);
  return WriteToLineLocked(batch);
}

size_t LinePump::WriteToLineLocked(const std::string& batch) {
  size_t taken = 0;
  while (taken < batch.size()) {
    const size_t put = line_->Write(reinterpret_cast<const uint8_t*>(batch.data()) + taken, batch.size() - taken);
    if (put == 0) break;
    taken += put;
  }
  return taken;
}

void LinePump::Run() {
  // The caller's line is latency-bound for keystrokes and throughput-bound
  // for screens, so the thread keeps this timer precise.
  prctl(PR_SET_TIMERSLACK, kTimerSlackNs);
  std::string batch;  // bytes taken from the UART that the line has not taken yet
  bool readable = true;
  uint64_t last_write_ns = 0;
  OutputBatcher batcher;
  bool carrier_seen = line_->Modem().carrier;
  while (!stop_.load()) {
    const uint64_t kicks_seen = kicks_.load();
    bool progressed = false;
    if (cpu_.run_interrupts(irq_)) {
      WakeIdle();  // the program may be waiting for what the handler did
      progressed = true;
    }
    uint64_t now = SteadyNowNs();
    // Bytes the line could not take yet are never held back for more.
    const bool hold = batch.empty() && batcher.Hold(registers_.OutputNow(now, last_write_ns));
    if (!hold && MoveOutput(batch)) {
      last_write_ns = SteadyNowNs();
      progressed = true;
    }
    readable = MoveInput(readable);  // after a full chunk there may be more waiting
    progressed |= readable;

    now = SteadyNowNs();
    const uint64_t poll_interval_ns = line_->PollIntervalNs();
    registers_.PollModemIfOlderThan(*line_, poll_interval_ns);
    // Only a device with modem wires needs looking at; otherwise the thread
    // sleeps until the line, the program or a time-out wants it.
    constexpr uint64_t kNoTimeout = UINT64_MAX;
    uint64_t timeout_ns = kNoTimeout;
    if (hold) {
      timeout_ns = kProducerGapNs;
    } else if (line_->PollsModem()) {
      const uint64_t next_poll = registers_.LastModemPollNs() + poll_interval_ns;
      timeout_ns = next_poll > now ? next_poll - now : 0;
    }
    const ComRegisters::Status status = registers_.Sync(*line_, now);
    // A hang-up (or a carrier coming back) is met at once by a waiting program.
    if (status.modem.carrier != carrier_seen) {
      carrier_seen = status.modem.carrier;
      WakeIdle();
    }
    const bool receive_timer = status.receive_deadline_ns.has_value();
    if (receive_timer) {
      const uint64_t deadline = *status.receive_deadline_ns;
      timeout_ns = std::min(timeout_ns, deadline > now ? deadline - now : 0);
    }
    const bool want_read = status.receive_room && !program_owns_input_.load(std::memory_order_acquire);
    if (progressed || timeout_ns == 0) continue;
    bool want_write = !batch.empty();
    if (!want_write) {
      std::lock_guard io(line_io_mutex_);
      want_write = line_->FlushPending();
    }
    // Nothing left to do: tests may count the port as settled.
    if (!hold && !receive_timer && !want_write) idle_at_kick_ = kicks_seen;
    WaitForWork(want_read, want_write, timeout_ns == kNoTimeout ? -1 : static_cast<int64_t>(timeout_ns));
    idle_at_kick_ = UINT64_MAX;
    readable = true;
  }
}

bool LinePump::MoveOutput(std::string& batch) {
  bool was_full = false;
  if (!registers_.TakeOutput(batch, was_full)) return false;
  const size_t taken = WriteToLine(batch);
  batch.erase(0, taken);
  registers_.OutputDone(batch.size());
  if (was_full && taken > 0) WakeIdle();  // a send waiting for the holding register may go on
  return taken > 0;
}

bool LinePump::MoveInput(bool readable) {
  if (line_->ReadFd() >= 0 && !readable) return false;
  if (program_owns_input_.load(std::memory_order_acquire)) return false;  // the waiting program reads it
  return ReadLineIntoUart();
}

bool LinePump::ReadLineIntoUart() {
  // One reader from the room check to the UART: bytes the thread and the
  // waiting program take reach the receiver in the line's order.
  std::lock_guard io(line_io_mutex_);
  const size_t room = registers_.ReceiveRoom();
  if (room == 0) return false;
  uint8_t bytes[kReadChunkBytes];
  const size_t asked = room < sizeof bytes ? room : sizeof bytes;
  const size_t got = line_->Read(bytes, asked);
  registers_.Receive(bytes, got, asked, line_->PacedByWire());
  return got == asked;
}

int LinePump::ReadFdForWait() {
  // With interrupts disabled the bytes stay for the thread, which delivers
  // them once the program enables interrupts again.
  if (!cpu_.takes_interrupts()) return -1;
  const int fd = registers_.ReadFdWithRoom();
  if (fd >= 0) program_owns_input_.store(true, std::memory_order_release);
  return fd;
}

void LinePump::TakeInputInWait() {
  taking_input_in_wait = this;
  const bool more = ReadLineIntoUart();
  cpu_.run_interrupts(irq_);
  taking_input_in_wait = nullptr;
  // The thread goes on with what is left: the rest of a full chunk, or
  // bytes the handler has not taken yet and the receive timer that fires them.
  if (more || registers_.InputLeft()) Kick();
}

void LinePump::WaitForWork(bool want_read, bool want_write, int64_t timeout_ns) {
  pollfd fds[3];
  nfds_t count = 0;
  fds[count++] = pollfd{wake_fd_, POLLIN, 0};
  if (want_read && line_->ReadFd() >= 0) fds[count++] = pollfd{line_->ReadFd(), POLLIN, 0};
  if (want_write && line_->WriteFd() >= 0) fds[count++] = pollfd{line_->WriteFd(), POLLOUT, 0};
  const timespec timeout{static_cast<time_t>(timeout_ns / 1'000'000'000),
                         static_cast<long>(timeout_ns % 1'000'000'000)};
  ppoll(fds, count, timeout_ns < 0 ? nullptr : &timeout, nullptr);
  if (fds[0].revents & POLLIN) {
    // Drain first, then re-arm: a Kick between the two finds the flag still
    // set and skips its write, but the loop that follows sees its work; the
    // other order could swallow a Kick's write and then ignore all later ones.
    uint64_t drained = 0;
    [[maybe_unused]] const ssize_t ignored = read(wake_fd_, &drained, sizeof drained);
    wake_pending_ = false;
  }
}

}  // namespace platform
