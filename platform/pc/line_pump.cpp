#include "platform/pc/line_pump.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>

#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "platform/pc/line_pump_state.h"
#include "platform/pc/machine_state.h"
#include "platform/pc/resource_failure.h"

namespace platform {

namespace {

// The port whose interrupt the program's thread is taking in its wait.
thread_local const ComPort* taking_input_in_wait = nullptr;

// A device with modem wires is asked for them when the program reads the
// modem status and the last answer is older than a BIOS tick; the I/O thread
// itself asks once a second, so a hang-up wakes a waiting program within it.
constexpr uint64_t kModemPollNs = uint64_t{kBiosTickMs} * 1'000'000;
constexpr size_t kReadChunkBytes = Uart16550::kFifoBytes;
constexpr unsigned long kTimerSlackNs = 1'000;

uint64_t NowNs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

bool WritesLineSettings(int offset, uint8_t lcr) {
  return offset == Uart16550::kLcr || offset == Uart16550::kMcr ||
         ((lcr & uart::kLcrDlab) && offset <= Uart16550::kIer);
}

LinePumpState& State() { return MachineState<LinePumpState>(); }

}  // namespace

void SetComLineOpener(ComLineOpener opener) { State().line_opener.store(opener); }

ComPort::ComPort(int com, IrqLine irq, Cpu cpu) : com_(com), irq_(irq.irq()), cpu_(cpu), uart_(irq) {}

ComPort::~ComPort() { Detach(); }

uint8_t ComPort::In(int offset) {
  EnsureLine();
  bool made_room = false;
  uint8_t value = 0;
  {
    std::lock_guard lock(mutex_);
    if (offset == Uart16550::kMsr && line_) {
      PollModemIfOlderThan(kModemPollNs);
      uart_.SetModemInputs(line_->Modem());
    }
    const bool was_full = uart_.ReceiveRoom() == 0;
    const bool had_input = uart_.HasReceived();
    const bool reads_data = offset == Uart16550::kData && !(uart_.Read(Uart16550::kLcr, 0) & uart::kLcrDlab);
    // Only a byte taken from the receiver needs the time (its time-out restarts).
    value = uart_.Read(offset, reads_data ? NowNs() : 0);
    made_room = was_full && uart_.ReceiveRoom() > 0;
    if (reads_data && had_input) input_since_output_.store(true, std::memory_order_relaxed);
  }
  if (made_room) Kick();  // the I/O thread may go on reading the line
  return value;
}

void ComPort::Out(int offset, uint8_t value) {
  EnsureLine();
  bool new_output = false;
  bool direct = false;
  std::string batch;
  {
    std::lock_guard lock(mutex_);
    const bool had_output = uart_.HasOutput();
    const uint8_t lcr_before = uart_.Read(Uart16550::kLcr, 0);
    const bool writes_data = offset == Uart16550::kData && !(lcr_before & uart::kLcrDlab);
    // Only a byte for the transmitter needs the time (the output's gathering).
    const uint64_t now = writes_data ? NowNs() : 0;
    uart_.Write(offset, value, now);
    if (writes_data) {
      new_output = NoteDataWrittenLocked(had_output, now);
    } else {
      new_output = !had_output && uart_.HasOutput();
    }
    if (WritesLineSettings(offset, lcr_before)) ApplyLineSettingsLocked(offset);
    direct = TakeDirectOutputLocked(new_output, batch);
  }
  if (direct) {
    WriteDirect(batch);
  } else if (new_output) {
    Kick();
  }
}

size_t ComPort::OutData(const uint8_t* bytes, size_t count) {
  EnsureLine();
  size_t taken = 0;
  bool new_output = false;
  bool direct = false;
  std::string batch;
  {
    std::lock_guard lock(mutex_);
    if (uart_.Read(Uart16550::kLcr, 0) & uart::kLcrDlab) return 0;  // the divisor latch, not the data register
    const bool had_output = uart_.HasOutput();
    const uint64_t now = NowNs();
    taken = uart_.WriteDataRun(bytes, count);
    if (taken > 0) new_output = NoteDataWrittenLocked(had_output, now);
    direct = TakeDirectOutputLocked(new_output, batch);
  }
  if (direct) {
    WriteDirect(batch);
  } else if (new_output) {
    Kick();
  }
  return taken;
}

bool ComPort::TakeDirectOutputLocked(bool new_output, std::string& batch) {
  // Only an answer (not a stream the I/O thread gathers) on a line with
  // nothing of the I/O thread's still on its way, so the order holds.
  if (!new_output || streaming_.load(std::memory_order_relaxed) || !line_ || uart_.InTransmitter() != 0 ||
      !direct_leftover_.empty())
    return false;
  uart_.TakeOutput(batch);
  return true;
}

void ComPort::WriteDirect(std::string& batch) {
  size_t taken = 0;
  // The I/O thread busy with the line is awake anyway: it takes the bytes.
  if (std::unique_lock io(line_io_mutex_, std::try_to_lock); io.owns_lock()) taken = WriteToLineLocked(batch);
  batch.erase(0, taken);
  {
    std::lock_guard lock(mutex_);
    uart_.OutputDone(batch.size());
    direct_leftover_ = std::move(batch);
    if (direct_leftover_.empty()) return;
  }
  Kick();  // the line was busy after all: the I/O thread sends the rest
}

size_t ComPort::WriteToLine(const std::string& batch) {
  std::lock_guard io(line_io_mutex_);
  return WriteToLineLocked(batch);
}

size_t ComPort::WriteToLineLocked(const std::string& batch) {
  size_t taken = 0;
  while (taken < batch.size()) {
    const size_t put = line_->Write(reinterpret_cast<const uint8_t*>(batch.data()) + taken, batch.size() - taken);
    if (put == 0) break;
    taken += put;
  }
  return taken;
}

// Whether a new batch is a stream or an answer is the batcher's rule.
bool ComPort::NoteDataWrittenLocked(bool had_output, uint64_t now) {
  const bool new_output = !had_output && uart_.HasOutput();
  const bool answers_caller = input_since_output_.exchange(false, std::memory_order_relaxed);
  const bool after_wait = program_waiting_.exchange(false, std::memory_order_relaxed);
  if (new_output) {
    streaming_ = BatchStartsStream(answers_caller, after_wait, now, last_output_ns_.load(std::memory_order_relaxed));
  }
  last_output_ns_.store(now, std::memory_order_relaxed);
  return new_output;
}

void ComPort::PollModemIfOlderThan(uint64_t age_ns) {
  if (!line_->PollsModem()) return;
  const uint64_t now = NowNs();
  uint64_t last = last_modem_poll_ns_.load(std::memory_order_relaxed);
  if (now - last < age_ns) return;
  // One asker at a time; the other uses the answer just stored.
  if (!last_modem_poll_ns_.compare_exchange_strong(last, now, std::memory_order_relaxed)) return;
  line_->Poll();
}

void ComPort::ReleaseHeldOutput() {
  if (!attached_.load(std::memory_order_acquire)) return;
  program_waiting_.store(true, std::memory_order_relaxed);
  bool held = false;
  {
    std::lock_guard lock(mutex_);
    held = uart_.HasOutput();
  }
  if (held) Kick();
}

void ComPort::Attach(std::shared_ptr<LineBackend> line) {
  Detach();
  {
    std::lock_guard lock(open_mutex_);
    open_tried_ = true;
  }
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_fd_ < 0) throw ResourceFailure("the wake-up descriptor of COM" + std::to_string(com_), errno);
  line->SetWake([this] { Kick(); });
  {
    std::lock_guard lock(mutex_);
    line_ = std::move(line);
    applied_outputs_ = 0xFF;  // unknown: the next MCR write reaches the line
    applied_format_ = LineFormat{};
    applied_format_.rate_bps = UINT32_MAX;
    ApplyLineSettingsLocked(Uart16550::kLcr);
  }
  stop_ = false;
  attached_ = true;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error& failure) {
    Detach();  // the port stays without a line
    throw ResourceFailure("the I/O thread of COM" + std::to_string(com_), failure.code().value());
  }
  RegisterWithWait();
}

void ComPort::RegisterWithWait() {
  EventSource source;
  source.context = this;
  source.before_block = [](void* port) { static_cast<ComPort*>(port)->ReleaseHeldOutput(); };
  source.read_fd = [](void* port) { return static_cast<ComPort*>(port)->ReadFdForWait(); };
  source.on_readable = [](void* port) { static_cast<ComPort*>(port)->TakeInputInWait(); };
  source.after_block = [](void* port) {
    static_cast<ComPort*>(port)->program_owns_input_.store(false, std::memory_order_release);
  };
  wait_source_ = AddEventSource(source);
}

void ComPort::Detach() {
  RemoveEventSource(wait_source_);
  wait_source_ = 0;
  program_owns_input_ = false;
  if (thread_.joinable()) {
    stop_ = true;
    Kick();
    thread_.join();
  }
  attached_ = false;
  std::shared_ptr<LineBackend> line;
  {
    std::lock_guard lock(mutex_);
    line.swap(line_);
  }
  if (line) line->SetWake(nullptr);
  if (wake_fd_ >= 0) close(wake_fd_);
  wake_fd_ = -1;
  wake_pending_ = false;
}

void ComPort::Kick() {
  // The program's thread takes this port's interrupt itself right now: the
  // I/O thread is not woken for it (TakeInputInWait sees to what is left).
  if (taking_input_in_wait == this) return;
  kicks_.fetch_add(1);
  if (wake_fd_ >= 0 && !wake_pending_.exchange(true)) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = write(wake_fd_, &one, sizeof one);
  }
}

bool ComPort::Idle() const { return !attached_ || idle_at_kick_.load() == kicks_.load(); }

void ComPort::Reset() {
  Detach();
  {
    std::lock_guard lock(open_mutex_);
    open_tried_ = false;
  }
  std::lock_guard lock(mutex_);
  uart_.Reset();
}

void ComPort::EnsureLine() {
  if (attached_.load(std::memory_order_acquire)) return;
  std::unique_lock lock(open_mutex_);
  if (open_tried_) return;
  open_tried_ = true;
  lock.unlock();
  // Opening may wait (for a caller to connect): no lock is held meanwhile.
  if (const ComLineOpener opener = State().line_opener.load(); opener != nullptr) Attach(opener(com_));
}

void ComPort::ApplyLineSettingsLocked(int offset) {
  if (!line_) return;
  if (offset == Uart16550::kMcr) {
    const uint8_t outputs = uart_.ModemControl() & (Uart16550::kDtr | Uart16550::kRts);
    if (outputs != applied_outputs_) {
      applied_outputs_ = outputs;
      line_->SetModemOutputs(outputs & Uart16550::kDtr, outputs & Uart16550::kRts);
    }
    return;
  }
  const LineFormat format = uart_.Format();
  if (format.rate_bps != applied_format_.rate_bps || format.data_bits != applied_format_.data_bits ||
      format.parity != applied_format_.parity || format.stop_bits != applied_format_.stop_bits) {
    applied_format_ = format;
    line_->SetFormat(format);
  }
}

void ComPort::Run() {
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
    uint64_t now = NowNs();
    // Bytes the line could not take yet are never held back for more.
    const bool hold = batch.empty() && HoldOutput(now, last_write_ns, batcher);
    if (!hold && MoveOutput(batch)) {
      last_write_ns = NowNs();
      progressed = true;
    }
    readable = MoveInput(readable);  // after a full chunk there may be more waiting
    progressed |= readable;

    now = NowNs();
    const uint64_t poll_interval_ns = line_->PollIntervalNs();
    PollModemIfOlderThan(poll_interval_ns);
    // Only a device with modem wires needs looking at; otherwise the thread
    // sleeps until the line, the program or a time-out wants it.
    constexpr uint64_t kNoTimeout = UINT64_MAX;
    uint64_t timeout_ns = kNoTimeout;
    if (hold) {
      timeout_ns = kProducerGapNs;
    } else if (line_->PollsModem()) {
      const uint64_t next_poll = last_modem_poll_ns_.load(std::memory_order_relaxed) + poll_interval_ns;
      timeout_ns = next_poll > now ? next_poll - now : 0;
    }
    bool want_read = false;
    bool receive_timer = false;
    {
      std::lock_guard lock(mutex_);
      const ModemInputs modem = line_->Modem();
      uart_.SetModemInputs(modem);
      // A hang-up (or a carrier coming back) is met at once by a waiting program.
      if (modem.carrier != carrier_seen) {
        carrier_seen = modem.carrier;
        WakeIdle();
      }
      uart_.CheckTimeout(now);
      if (const auto deadline = uart_.TimeoutDeadline()) {
        timeout_ns = std::min(timeout_ns, *deadline > now ? *deadline - now : 0);
        receive_timer = true;
      }
      want_read = uart_.ReceiveRoom() > 0 && !program_owns_input_.load(std::memory_order_acquire);
    }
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

// The batcher's question (output_batcher.h), with what the port knows now.
bool ComPort::HoldOutput(uint64_t now, uint64_t last_write_ns, OutputBatcher& batcher) {
  OutputMoment moment;
  {
    std::lock_guard lock(mutex_);
    moment.queued_bytes = uart_.QueuedOutput();
  }
  moment.now_ns = now;
  moment.streaming = streaming_.load(std::memory_order_relaxed);
  moment.last_line_write_ns = last_write_ns;
  moment.last_program_write_ns = last_output_ns_.load(std::memory_order_relaxed);
  moment.program_waiting = program_waiting_.load(std::memory_order_relaxed);
  return batcher.Hold(moment);
}

bool ComPort::MoveOutput(std::string& batch) {
  bool was_full = false;
  {
    std::lock_guard lock(mutex_);
    if (!uart_.HasOutput() && batch.empty() && direct_leftover_.empty()) return false;
    was_full = !uart_.ThrEmpty();
    batch += direct_leftover_;  // already counted as in the transmitter
    direct_leftover_.clear();
    uart_.TakeOutput(batch);
  }
  const size_t taken = WriteToLine(batch);
  batch.erase(0, taken);
  {
    std::lock_guard lock(mutex_);
    uart_.OutputDone(batch.size());
  }
  if (was_full && taken > 0) WakeIdle();  // a send waiting for the holding register may go on
  return taken > 0;
}

bool ComPort::MoveInput(bool readable) {
  if (line_->ReadFd() >= 0 && !readable) return false;
  if (program_owns_input_.load(std::memory_order_acquire)) return false;  // the waiting program reads it
  return ReadLineIntoUart();
}

bool ComPort::ReadLineIntoUart() {
  // One reader from the room check to the UART: bytes the I/O thread and the
  // waiting program take reach the receiver in the line's order.
  std::lock_guard io(line_io_mutex_);
  size_t room = 0;
  {
    std::lock_guard lock(mutex_);
    room = uart_.ReceiveRoom();
  }
  if (room == 0) return false;
  uint8_t bytes[kReadChunkBytes];
  const size_t asked = room < sizeof bytes ? room : sizeof bytes;
  const size_t got = line_->Read(bytes, asked);
  std::lock_guard lock(mutex_);
  if (got > 0) uart_.Receive(bytes, got, NowNs());
  // Bytes that had no wire time to cross: once the line has nothing more
  // waiting, the burst is over and waiting four character times for more
  // would only delay the caller's key.
  if (got < asked && !line_->PacedByWire()) uart_.EndOfBurst();
  return got == asked;
}

int ComPort::ReadFdForWait() {
  // With interrupts disabled the bytes stay for the I/O thread, which
  // delivers them once the program enables interrupts again.
  if (!attached_.load(std::memory_order_acquire) || !cpu_.takes_interrupts()) return -1;
  int fd = -1;
  {
    std::lock_guard lock(mutex_);
    if (!line_ || uart_.ReceiveRoom() == 0) return -1;
    fd = line_->ReadFd();
  }
  if (fd >= 0) program_owns_input_.store(true, std::memory_order_release);
  return fd;
}

void ComPort::TakeInputInWait() {
  taking_input_in_wait = this;
  const bool more = ReadLineIntoUart();
  cpu_.run_interrupts(irq_);
  taking_input_in_wait = nullptr;
  bool left = false;
  {
    std::lock_guard lock(mutex_);
    left = uart_.TimeoutDeadline().has_value() || uart_.HasReceived();
  }
  // The I/O thread goes on with what is left: the rest of a full chunk, or
  // bytes the handler has not taken yet and the receive timer that fires them.
  if (more || left) Kick();
}

void ComPort::WaitForWork(bool want_read, bool want_write, int64_t timeout_ns) {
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
