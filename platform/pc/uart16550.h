// A 16550A UART at register level: receive and transmit holding registers,
// 16-byte receive FIFO with trigger levels 1/4/8/14 and the character
// time-out, the divisor latch, line and modem control and status, and the
// interrupt identification with the chip's priorities. Only the program's
// thread touches it: the COM port (com_port.h) between register accesses
// and in the passes of the program's wait.
//
// Transmitted bytes leave the holding register at once for an output queue
// that the port hands to its line without blocking; the holding register
// only reads as full while that queue is backed up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/line_backend.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart_registers.h"

namespace platform {

class Uart16550 {
 public:
  static constexpr size_t kFifoBytes = 16;
  // Room for a gathered screen of the door library's (8 KB) and more: such
  // a block enters the transmitter in one access and leaves in one write.
  static constexpr size_t kOutputQueueBytes = 16384;

  enum Register : int {
    kData = uart::kData,
    kIer = uart::kIer,
    kIir = uart::kIir,
    kLcr = uart::kLcr,
    kMcr = uart::kMcr,
    kLsr = uart::kLsr,
    kMsr = uart::kMsr,
    kScratch = uart::kScratch
  };
  enum Mcr : uint8_t {
    kDtr = uart::kMcrDtr,
    kRts = uart::kMcrRts,
    kOut1 = uart::kMcrOut1,
    kOut2 = uart::kMcrOut2,
    kLoop = uart::kMcrLoop
  };
  enum Lsr : uint8_t {
    kDataReady = uart::kLsrDataReady,
    kOverrun = uart::kLsrOverrun,
    kThrEmpty = uart::kLsrThrEmpty,
    kTransmitterEmpty = uart::kLsrTransmitterEmpty
  };
  enum Msr : uint8_t {
    kDeltaCts = uart::kMsrDeltaCts,
    kDeltaDsr = uart::kMsrDeltaDsr,
    kTrailingRing = uart::kMsrTrailingRing,
    kDeltaCarrier = uart::kMsrDeltaCarrier,
    kCts = uart::kMsrCts,
    kDsr = uart::kMsrDsr,
    kRing = uart::kMsrRing,
    kCarrier = uart::kMsrCarrier
  };

  Uart16550() = default;
  explicit Uart16550(IrqLine irq) : irq_(irq) {}

  // The CPU's side. now_ns is the time on the UART's own clock.
  uint8_t Read(int offset, uint64_t now_ns);
  void Write(int offset, uint8_t value, uint64_t now_ns);
  // Data register writes byte after byte while the holding register takes
  // them (DLAB clear), as that many Write calls would; returns how many.
  size_t WriteDataRun(const uint8_t* bytes, size_t count);

  // The line's side.
  size_t ReceiveRoom() const;
  bool HasReceived() const { return !receive_.empty(); }
  void Receive(const uint8_t* bytes, size_t count, uint64_t now_ns);
  void SetModemInputs(const ModemInputs& inputs);
  // The carrier the modem status register shows the program now.
  bool CarrierShown() const { return (msr_ & kCarrier) != 0; }
  bool HasOutput() const { return !output_.empty(); }
  bool ThrEmpty() const;
  // The bytes queued for the line, oldest first; OutputSent says how many of
  // them the line took.
  std::string_view Output() const { return output_; }
  void OutputSent(size_t count);
  // When the receive character time-out will fire, if one is running.
  std::optional<uint64_t> TimeoutDeadline() const;
  void CheckTimeout(uint64_t now_ns);
  // The line says nothing more is on its way: the time-out fires now.
  void EndOfBurst();

  uint8_t ModemControl() const { return mcr_; }
  LineFormat Format() const;
  uint64_t CharacterTimeNs() const;

  void Reset();

 private:
  uint8_t InterruptId() const;
  bool ReceiveTriggered() const;
  uint8_t LineStatus() const;
  uint8_t ReadData(uint64_t now_ns);
  void WriteData(uint8_t value);
  void WriteFifoControl(uint8_t value);
  // Recomputes the interrupt output after every change; nothing else drives it.
  void UpdateIrq();

  IrqLine irq_;
  bool irq_out_ = false;

  std::deque<uint8_t> receive_;
  uint64_t last_receive_activity_ns_ = 0;
  bool timeout_fired_ = false;
  uint8_t line_errors_ = 0;

  std::string output_;
  bool thr_interrupt_ = true;

  uint16_t divisor_ = 0;
  uint8_t ier_ = 0;
  uint8_t lcr_ = 0;
  uint8_t mcr_ = 0;
  uint8_t msr_ = 0;  // inputs in bits 4-7, deltas in 0-3
  uint8_t scratch_ = 0;
  bool fifo_enabled_ = false;
  size_t trigger_bytes_ = 1;
};

}  // namespace platform
