#include "platform/pc/com_registers.h"

#include <utility>

#include "platform/pc/clock.h"
#include "platform/pc/steady_ns.h"

namespace platform {

namespace {

// A device with modem wires is asked for them when the program reads the
// modem status and the last answer is older than a BIOS tick; the I/O thread
// itself asks once a second, so a hang-up wakes a waiting program within it.
constexpr uint64_t kModemPollNs = uint64_t{kBiosTickMs} * 1'000'000;

bool WritesLineSettings(int offset, uint8_t lcr) {
  return offset == Uart16550::kLcr || offset == Uart16550::kMcr ||
         ((lcr & uart::kLcrDlab) && offset <= Uart16550::kIer);
}

}  // namespace

uint8_t ComRegisters::In(int offset, bool& made_room) {
  std::lock_guard lock(mutex_);
  if (offset == Uart16550::kMsr && line_) {
    PollModemIfOlderThan(*line_, kModemPollNs);
    uart_.SetModemInputs(line_->Modem());
  }
  const bool was_full = uart_.ReceiveRoom() == 0;
  const bool had_input = uart_.HasReceived();
  const bool reads_data = offset == Uart16550::kData && !(uart_.Read(Uart16550::kLcr, 0) & uart::kLcrDlab);
  // Only a byte taken from the receiver needs the time (its time-out restarts).
  const uint8_t value = uart_.Read(offset, reads_data ? SteadyNowNs() : 0);
  made_room = was_full && uart_.ReceiveRoom() > 0;
  if (reads_data && had_input) input_since_output_ = true;
  return value;
}

ComRegisters::Effect ComRegisters::Out(int offset, uint8_t value) {
  std::lock_guard lock(mutex_);
  const bool had_output = uart_.HasOutput();
  const uint8_t lcr_before = uart_.Read(Uart16550::kLcr, 0);
  const bool writes_data = offset == Uart16550::kData && !(lcr_before & uart::kLcrDlab);
  // Only a byte for the transmitter needs the time (the output's gathering).
  const uint64_t now = writes_data ? SteadyNowNs() : 0;
  uart_.Write(offset, value, now);
  const bool new_output = writes_data ? NoteDataWrittenLocked(had_output, now) : !had_output && uart_.HasOutput();
  if (WritesLineSettings(offset, lcr_before)) ApplyLineSettingsLocked(offset);
  return AfterOutputLocked(new_output);
}

ComRegisters::Effect ComRegisters::OutData(const uint8_t* bytes, size_t count, size_t& taken) {
  std::lock_guard lock(mutex_);
  taken = 0;
  if (uart_.Read(Uart16550::kLcr, 0) & uart::kLcrDlab) return {};  // the divisor latch, not the data register
  const bool had_output = uart_.HasOutput();
  const uint64_t now = SteadyNowNs();
  taken = uart_.WriteDataRun(bytes, count);
  return AfterOutputLocked(taken > 0 && NoteDataWrittenLocked(had_output, now));
}

ComRegisters::Effect ComRegisters::AfterOutputLocked(bool new_output) {
  Effect effect;
  // Only an answer (not a stream the I/O thread gathers) on a line with
  // nothing of the I/O thread's still on its way, so the order holds.
  if (!new_output || streaming_ || !line_ || uart_.InTransmitter() != 0 || !direct_leftover_.empty()) {
    effect.kick = new_output;
    return effect;
  }
  uart_.TakeOutput(effect.batch);
  effect.direct = true;
  return effect;
}

bool ComRegisters::EndDirectWrite(std::string rest) {
  std::lock_guard lock(mutex_);
  uart_.OutputDone(rest.size());
  direct_leftover_ = std::move(rest);
  return !direct_leftover_.empty();
}

// Whether a new batch is a stream or an answer is the batcher's rule.
bool ComRegisters::NoteDataWrittenLocked(bool had_output, uint64_t now) {
  const bool new_output = !had_output && uart_.HasOutput();
  const bool answers_caller = std::exchange(input_since_output_, false);
  const bool after_wait = std::exchange(program_waiting_, false);
  if (new_output) streaming_ = BatchStartsStream(answers_caller, after_wait, now, last_output_ns_);
  last_output_ns_ = now;
  return new_output;
}

bool ComRegisters::NoteProgramWaits() {
  std::lock_guard lock(mutex_);
  program_waiting_ = true;
  return uart_.HasOutput();
}

void ComRegisters::AttachLine(std::shared_ptr<LineBackend> line) {
  std::lock_guard lock(mutex_);
  line_ = std::move(line);
  applied_outputs_ = 0xFF;  // unknown: the next MCR write reaches the line
  applied_format_ = LineFormat{};
  applied_format_.rate_bps = UINT32_MAX;
  ApplyLineSettingsLocked(Uart16550::kLcr);
}

std::shared_ptr<LineBackend> ComRegisters::DetachLine() {
  std::shared_ptr<LineBackend> line;
  std::lock_guard lock(mutex_);
  line.swap(line_);
  return line;
}

void ComRegisters::Reset() {
  std::lock_guard lock(mutex_);
  uart_.Reset();
}

void ComRegisters::ApplyLineSettingsLocked(int offset) {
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

void ComRegisters::PollModemIfOlderThan(LineBackend& line, uint64_t age_ns) {
  if (!line.PollsModem()) return;
  const uint64_t now = SteadyNowNs();
  uint64_t last = last_modem_poll_ns_.load(std::memory_order_relaxed);
  if (now - last < age_ns) return;
  // One asker at a time; the other uses the answer just stored.
  if (!last_modem_poll_ns_.compare_exchange_strong(last, now, std::memory_order_relaxed)) return;
  line.Poll();
}

OutputMoment ComRegisters::OutputNow(uint64_t now_ns, uint64_t last_line_write_ns) {
  OutputMoment moment;
  moment.now_ns = now_ns;
  moment.last_line_write_ns = last_line_write_ns;
  std::lock_guard lock(mutex_);
  moment.queued_bytes = uart_.QueuedOutput();
  moment.streaming = streaming_;
  moment.last_program_write_ns = last_output_ns_;
  moment.program_waiting = program_waiting_;
  return moment;
}

bool ComRegisters::TakeOutput(std::string& batch, bool& was_full) {
  std::lock_guard lock(mutex_);
  if (!uart_.HasOutput() && batch.empty() && direct_leftover_.empty()) return false;
  was_full = !uart_.ThrEmpty();
  batch += direct_leftover_;  // already counted as in the transmitter
  direct_leftover_.clear();
  uart_.TakeOutput(batch);
  return true;
}

void ComRegisters::OutputDone(size_t still_unsent) {
  std::lock_guard lock(mutex_);
  uart_.OutputDone(still_unsent);
}

size_t ComRegisters::ReceiveRoom() {
  std::lock_guard lock(mutex_);
  return uart_.ReceiveRoom();
}

void ComRegisters::Receive(const uint8_t* bytes, size_t got, size_t asked, bool paced_by_wire) {
  std::lock_guard lock(mutex_);
  if (got > 0) uart_.Receive(bytes, got, SteadyNowNs());
  // Bytes that had no wire time to cross: once the line has nothing more
  // waiting, the burst is over and waiting four character times for more
  // would only delay the caller's key.
  if (got < asked && !paced_by_wire) uart_.EndOfBurst();
}

ComRegisters::Status ComRegisters::Sync(LineBackend& line, uint64_t now_ns) {
  Status status;
  std::lock_guard lock(mutex_);
  status.modem = line.Modem();
  uart_.SetModemInputs(status.modem);
  uart_.CheckTimeout(now_ns);
  status.receive_deadline_ns = uart_.TimeoutDeadline();
  status.receive_room = uart_.ReceiveRoom() > 0;
  return status;
}

bool ComRegisters::InputLeft() {
  std::lock_guard lock(mutex_);
  return uart_.TimeoutDeadline().has_value() || uart_.HasReceived();
}

int ComRegisters::ReadFdWithRoom() {
  std::lock_guard lock(mutex_);
  if (!line_ || uart_.ReceiveRoom() == 0) return -1;
  return line_->ReadFd();
}

}  // namespace platform
