// A COM port's register accesses, its line opened on first use, and its event source in the wait.
#include "platform/pc/com_port.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/pc/clock.h"
#include "platform/pc/com_port_state.h"
#include "platform/pc/idle.h"
#include "platform/pc/machine_state.h"
#include "platform/pc/steady_ns.h"
#include "platform/pc/uart_registers.h"

namespace platform {

namespace {

// A device with modem wires is asked for them when the program reads the
// modem status and the last answer is older than a BIOS tick; the wait asks
// once per the line's poll interval (a second), so a hang-up ends a waiting
// program within it.
constexpr uint64_t kModemPollNs = uint64_t{kBiosTickMs} * 1'000'000;
// What one pass of a wait (or the register reads between two passes) moves
// from the line at most: a caller's flood cannot hold the program in one
// pass or one interrupt; the rest waits in the line for the next pass.
constexpr size_t kMostBytesAPass = 1024;
// A register read looks at a line that had nothing at most this often.
constexpr uint64_t kDrainedLineRecheckMs = 1;

ComPortState& State() { return MachineState<ComPortState>(); }

bool WritesLineSettings(int offset, uint8_t lcr) {
  return offset == Uart16550::kLcr || offset == Uart16550::kMcr ||
         ((lcr & uart::kLcrDlab) && offset <= Uart16550::kIer);
}

bool Dlab(Uart16550& uart) { return (uart.Read(Uart16550::kLcr, 0) & uart::kLcrDlab) != 0; }

}  // namespace

void SetComLineOpener(ComLineOpener opener) { State().line_opener = opener; }

ComPort::ComPort(int com, IrqLine irq, Cpu cpu) : com_(com), irq_(irq.irq()), cpu_(cpu), uart_(irq) {}

ComPort::~ComPort() { Detach(); }

uint8_t ComPort::In(int offset) {
  EnsureLine();
  const bool reads_data = offset == Uart16550::kData && !Dlab(uart_);
  if (line_) {
    if (offset == Uart16550::kMsr) {
      PollModemIfOlderThan(kModemPollNs);
      uart_.SetModemInputs(line_->Modem());
    }
    if (offset == Uart16550::kLsr || reads_data) ReceiveBeforeRead();
  }
  // Only a byte taken from the receiver needs the time (its time-out restarts).
  return uart_.Read(offset, reads_data ? SteadyNowNs() : 0);
}

void ComPort::Out(int offset, uint8_t value) {
  EnsureLine();
  const uint8_t lcr_before = uart_.Read(Uart16550::kLcr, 0);
  const bool writes_data = offset == Uart16550::kData && !(lcr_before & uart::kLcrDlab);
  uart_.Write(offset, value, 0);
  if (!line_) return;
  if (WritesLineSettings(offset, lcr_before)) ApplyLineSettings(offset);
  if (writes_data) SendToLine();
}

size_t ComPort::OutData(const uint8_t* bytes, size_t count) {
  EnsureLine();
  const size_t taken = uart_.WriteDataRun(bytes, count);
  if (taken > 0 && line_) SendToLine();
  return taken;
}

void ComPort::Service(bool take_input_now) {
  if (!line_) return;
  pulled_since_pass_ = 0;
  // What the program could see before this pass: a hang-up a register read
  // found since then counts as met by this pass too.
  const bool carrier_before = uart_.CarrierShown();
  SyncModem();
  uart_.CheckTimeout(SteadyNowNs());
  // Chunk by chunk while the line fills the FIFO and the handler empties it.
  const bool reads_line = take_input_now || line_->ReadFd() < 0 || LineMayHaveMore();
  for (size_t moved = 0; reads_line && moved < kMostBytesAPass; moved += Uart16550::kFifoBytes) {
    const bool filled = ReceiveFromLine();
    cpu_.run_interrupts(irq_);
    if (!filled || uart_.ReceiveRoom() == 0) break;
  }
  cpu_.run_interrupts(irq_);  // a receive time-out, or bytes left from before
  SendToLine();
  if (!uart_.HasOutput()) line_->FlushPending();
  // A hang-up met by this pass (a read at the end of the line, a modem poll,
  // a failed write) takes the line's descriptor out of the wait's poll: the
  // wait must not block on it, or the program sees it only when the wait's
  // own time is up.
  carrier_lost_in_pass_ = carrier_before && !line_->Modem().carrier;
}

bool ComPort::ReceiveFromLine() {
  const size_t room = uart_.ReceiveRoom();
  if (room == 0) return false;
  uint8_t bytes[Uart16550::kFifoBytes];
  const size_t asked = std::min(room, sizeof bytes);
  const size_t got = line_->Read(bytes, asked);
  if (got > 0) uart_.Receive(bytes, got, SteadyNowNs());
  line_drained_ = got < asked;
  if (!line_drained_) return true;
  drained_at_ms_ = MonotonicMs();
  // Bytes that had no wire time to cross: once the line has nothing more
  // waiting, the burst is over and waiting four character times for more
  // would only delay the caller's key.
  if (!line_->PacedByWire()) uart_.EndOfBurst();
  return false;
}

bool ComPort::LineMayHaveMore() const {
  return !line_drained_ || MonotonicMs() - drained_at_ms_ >= kDrainedLineRecheckMs;
}

void ComPort::ReceiveBeforeRead() {
  if (uart_.HasReceived() || pulled_since_pass_ >= kMostBytesAPass || !LineMayHaveMore()) return;
  pulled_since_pass_ += Uart16550::kFifoBytes;
  ReceiveFromLine();
}

void ComPort::SendToLine() {
  while (uart_.HasOutput()) {
    const std::string_view output = uart_.Output();
    const size_t put = line_->Write(reinterpret_cast<const uint8_t*>(output.data()), output.size());
    if (put == 0) break;
    uart_.OutputSent(put);
  }
}

void ComPort::SyncModem() {
  PollModemIfOlderThan(line_->PollIntervalNs());
  uart_.SetModemInputs(line_->Modem());
}

void ComPort::PollModemIfOlderThan(uint64_t age_ns) {
  if (!line_->PollsModem()) return;
  const uint64_t now = SteadyNowNs();
  if (now - last_modem_poll_ns_ < age_ns) return;
  last_modem_poll_ns_ = now;
  line_->Poll();
}

void ComPort::ApplyLineSettings(int offset) {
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

// None while the receiver has no room: the bytes stay in the line until the
// handler makes some, and a wait does not spin on them.
int ComPort::ReadFdForWait() const { return uart_.ReceiveRoom() > 0 ? line_->ReadFd() : -1; }

int ComPort::WriteFdForWait() { return uart_.HasOutput() || line_->FlushPending() ? line_->WriteFd() : -1; }

uint32_t ComPort::MsUntilDue() const {
  const uint64_t now = SteadyNowNs();
  uint64_t due_ns = UINT64_MAX;
  if (const auto deadline = uart_.TimeoutDeadline()) due_ns = *deadline > now ? *deadline - now : 0;
  if (line_->PollsModem()) {
    const uint64_t next_poll = last_modem_poll_ns_ + line_->PollIntervalNs();
    due_ns = std::min(due_ns, next_poll > now ? next_poll - now : 0);
  }
  if (due_ns == UINT64_MAX) return kNothingDue;
  constexpr uint64_t kNsPerMs = 1'000'000;
  return static_cast<uint32_t>(std::min<uint64_t>((due_ns + kNsPerMs - 1) / kNsPerMs, kNothingDue - 1));
}

void ComPort::Attach(std::shared_ptr<LineBackend> line) {
  Detach();
  open_tried_ = true;
  line_ = std::move(line);
  applied_outputs_ = 0xFF;  // unknown: the next MCR write reaches the line
  applied_format_ = LineFormat{};
  applied_format_.rate_bps = UINT32_MAX;
  ApplyLineSettings(Uart16550::kLcr);
  RegisterWithWait();
}

void ComPort::RegisterWithWait() {
  EventSource source;
  source.context = this;
  source.service = [](void* port) { static_cast<ComPort*>(port)->Service(); };
  source.ready = [](void* port) { return static_cast<const ComPort*>(port)->carrier_lost_in_pass_; };
  source.read_fd = [](void* port) { return static_cast<const ComPort*>(port)->ReadFdForWait(); };
  source.on_readable = [](void* port) { static_cast<ComPort*>(port)->Service(true); };
  source.write_fd = [](void* port) { return static_cast<ComPort*>(port)->WriteFdForWait(); };
  source.on_writable = [](void* port) { static_cast<ComPort*>(port)->SendToLine(); };
  source.ms_until_due = [](void* port) { return static_cast<const ComPort*>(port)->MsUntilDue(); };
  wait_source_ = AddEventSource(source);
}

void ComPort::Detach() {
  RemoveEventSource(std::exchange(wait_source_, 0));
  line_.reset();
}

void ComPort::Reset() {
  Detach();
  open_tried_ = false;
  uart_.Reset();
}

void ComPort::EnsureLine() {
  if (line_ || open_tried_) return;
  open_tried_ = true;
  // Opening may wait (for a caller to connect), in the program's wait.
  if (const ComLineOpener opener = State().line_opener; opener != nullptr) Attach(opener(com_));
}

}  // namespace platform
