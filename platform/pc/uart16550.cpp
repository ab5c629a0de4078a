// The 16550 UART's registers, FIFO and interrupt identification.
#include "platform/pc/uart16550.h"

namespace platform {

namespace {

constexpr uint32_t kClockDivisorBase = 115200;  // 1.8432 MHz / 16
using namespace uart;                           // the register bits

constexpr size_t kTriggerBytes[4] = {1, 4, 8, 14};  // FCR bits 7-6
constexpr int kTimeoutCharacters = 4;

uint8_t ModemBits(const ModemInputs& in) {
  return static_cast<uint8_t>((in.cts ? Uart16550::kCts : 0) | (in.dsr ? Uart16550::kDsr : 0) |
                              (in.ring ? Uart16550::kRing : 0) | (in.carrier ? Uart16550::kCarrier : 0));
}

}  // namespace

uint8_t Uart16550::Read(int offset, uint64_t now_ns) {
  const bool dlab = (lcr_ & kLcrDlab) != 0;
  switch (offset & 7) {
    case kData: return dlab ? static_cast<uint8_t>(divisor_ & 0xFF) : ReadData(now_ns);
    case kIer: return dlab ? static_cast<uint8_t>(divisor_ >> 8) : ier_;
    case kIir: {
      const uint8_t id = InterruptId();
      // Reading the identification acknowledges a holding-register interrupt.
      if ((id & kIirIdBits) == kIirThrEmpty) {
        thr_interrupt_ = false;
        UpdateIrq();
      }
      return id;
    }
    case kLcr: return lcr_;
    case kMcr: return mcr_;
    case kLsr: {
      const uint8_t status = LineStatus();
      line_errors_ = 0;
      UpdateIrq();
      return status;
    }
    case kMsr: {
      const uint8_t status = msr_;
      msr_ &= kMsrLineBits;
      UpdateIrq();
      return status;
    }
    default: return scratch_;
  }
}

void Uart16550::Write(int offset, uint8_t value, uint64_t /*now_ns*/) {
  const bool dlab = (lcr_ & kLcrDlab) != 0;
  switch (offset & 7) {
    case kData:
      if (dlab) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
      } else {
        WriteData(value);
      }
      break;
    case kIer:
      if (dlab) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8));
      } else {
        // Enabling the holding-register interrupt while it is empty raises it, as on the chip.
        if ((value & kIerThrEmpty) && !(ier_ & kIerThrEmpty) && ThrEmpty()) thr_interrupt_ = true;
        ier_ = value & kIerBits;
      }
      break;
    case kIir: WriteFifoControl(value); break;
    case kLcr: lcr_ = value; break;
    case kMcr: mcr_ = value & kMcrBits; break;
    case kLsr:
    case kMsr: break;  // read-only on the 16550A
    default: scratch_ = value; break;
  }
  UpdateIrq();
}

size_t Uart16550::WriteDataRun(const uint8_t* bytes, size_t count) {
  if (lcr_ & kLcrDlab) return 0;
  const size_t room = output_.size() < kOutputQueueBytes ? kOutputQueueBytes - output_.size() : 0;
  const size_t taken = count < room ? count : room;
  output_.append(reinterpret_cast<const char*>(bytes), taken);
  if (taken > 0) thr_interrupt_ = ThrEmpty();
  UpdateIrq();
  return taken;
}

size_t Uart16550::ReceiveRoom() const {
  const size_t capacity = fifo_enabled_ ? kFifoBytes : 1;
  return receive_.size() >= capacity ? 0 : capacity - receive_.size();
}

void Uart16550::Receive(const uint8_t* bytes, size_t count, uint64_t now_ns) {
  for (size_t i = 0; i < count; ++i) {
    if (ReceiveRoom() == 0) {
      line_errors_ |= kOverrun;  // the byte in the shift register is lost
      continue;
    }
    receive_.push_back(bytes[i]);
  }
  if (count > 0) {
    last_receive_activity_ns_ = now_ns;
    timeout_fired_ = false;
  }
  UpdateIrq();
}

void Uart16550::SetModemInputs(const ModemInputs& inputs) {
  const uint8_t now_bits = ModemBits(inputs);
  const uint8_t was = msr_ & kMsrLineBits;
  if (now_bits == was) return;
  uint8_t deltas = 0;
  if ((now_bits ^ was) & kCts) deltas |= kDeltaCts;
  if ((now_bits ^ was) & kDsr) deltas |= kDeltaDsr;
  if ((was & kRing) && !(now_bits & kRing)) deltas |= kTrailingRing;
  if ((now_bits ^ was) & kCarrier) deltas |= kDeltaCarrier;
  msr_ = static_cast<uint8_t>(now_bits | (msr_ & kMsrDeltaBits) | deltas);
  UpdateIrq();
}

void Uart16550::OutputSent(size_t count) {
  const bool was_empty = ThrEmpty();
  output_.erase(0, count);
  if (!was_empty && ThrEmpty()) thr_interrupt_ = true;
  UpdateIrq();
}

std::optional<uint64_t> Uart16550::TimeoutDeadline() const {
  if (!fifo_enabled_ || receive_.empty() || timeout_fired_) return std::nullopt;
  return last_receive_activity_ns_ + kTimeoutCharacters * CharacterTimeNs();
}

void Uart16550::CheckTimeout(uint64_t now_ns) {
  const auto deadline = TimeoutDeadline();
  if (!deadline || now_ns < *deadline) return;
  timeout_fired_ = true;
  UpdateIrq();
}

void Uart16550::EndOfBurst() {
  if (!TimeoutDeadline()) return;
  timeout_fired_ = true;
  UpdateIrq();
}

LineFormat Uart16550::Format() const {
  LineFormat format;
  format.rate_bps = divisor_ == 0 ? 0 : kClockDivisorBase / divisor_;
  format.data_bits = 5 + (lcr_ & kLcrWordLengthBits);
  format.stop_bits = (lcr_ & kLcrTwoStopBits) ? 2 : 1;
  if (lcr_ & kLcrParityEnable) {
    static constexpr char kParity[4] = {'O', 'E', 'M', 'S'};  // LCR bits 5-4
    format.parity = kParity[(lcr_ >> kLcrParityShift) & 0x03];
  }
  return format;
}

uint64_t Uart16550::CharacterTimeNs() const {
  const LineFormat format = Format();
  const uint64_t bits = 1 + static_cast<uint64_t>(format.data_bits) + (format.parity != 'N' ? 1 : 0) +
                        static_cast<uint64_t>(format.stop_bits);
  const uint64_t divisor = divisor_ == 0 ? 65536 : divisor_;
  return bits * divisor * 1'000'000'000ull / kClockDivisorBase;
}

void Uart16550::Reset() {
  const IrqLine irq = irq_;
  *this = Uart16550(irq);
  irq_.Set(false);
}

uint8_t Uart16550::InterruptId() const {
  uint8_t id = kIirNoInterrupt;
  if ((ier_ & kIerLineStatus) && line_errors_ != 0) {
    id = kIirLineStatus;
  } else if ((ier_ & kIerReceive) && ReceiveTriggered()) {
    id = kIirReceivedData;
  } else if ((ier_ & kIerReceive) && timeout_fired_ && !receive_.empty()) {
    id = kIirCharacterTimeout;
  } else if ((ier_ & kIerThrEmpty) && thr_interrupt_ && ThrEmpty()) {
    id = kIirThrEmpty;
  } else if ((ier_ & kIerModem) && (msr_ & kMsrDeltaBits) != 0) {
    id = kIirModemStatus;
  }
  return fifo_enabled_ ? static_cast<uint8_t>(id | kIirFifosEnabled) : id;
}

bool Uart16550::ReceiveTriggered() const {
  return fifo_enabled_ ? receive_.size() >= trigger_bytes_ : !receive_.empty();
}

bool Uart16550::ThrEmpty() const { return output_.size() < kOutputQueueBytes; }

uint8_t Uart16550::LineStatus() const {
  uint8_t status = line_errors_;
  if (!receive_.empty()) status |= kDataReady;
  if (ThrEmpty()) status |= kThrEmpty;
  if (output_.empty()) status |= kTransmitterEmpty;
  return status;
}

uint8_t Uart16550::ReadData(uint64_t now_ns) {
  if (receive_.empty()) return 0;
  const uint8_t byte = receive_.front();
  receive_.pop_front();
  // A read restarts the time-out, as taking a byte from the FIFO does on the chip.
  last_receive_activity_ns_ = now_ns;
  timeout_fired_ = false;
  UpdateIrq();
  return byte;
}

void Uart16550::WriteData(uint8_t value) {
  if (!ThrEmpty()) return;  // the holding register is still full: the byte is lost, as on the chip
  output_.push_back(static_cast<char>(value));
  // The byte moves on at once, so the register is empty again straight away.
  thr_interrupt_ = ThrEmpty();
}

void Uart16550::WriteFifoControl(uint8_t value) {
  const bool enable = (value & kFcrEnable) != 0;
  // Switching the FIFOs on or off clears them, as on the chip; so does bit 1.
  if (enable != fifo_enabled_ || (value & kFcrClearReceive)) {
    receive_.clear();
    timeout_fired_ = false;
  }
  fifo_enabled_ = enable;
  trigger_bytes_ = kTriggerBytes[(value >> kFcrTriggerShift) & 0x03];
}

void Uart16550::UpdateIrq() {
  const bool out = (InterruptId() & kIirNoInterrupt) == 0 && (mcr_ & kOut2) != 0;
  if (out == irq_out_) return;
  irq_out_ = out;
  irq_.Set(out);
}

}  // namespace platform
