// What a UART's line is made of on Linux: a small interface between the
// 16550 model and whatever carries the caller's bytes (a serial device, a
// socket, a pty, a pipe pair, memory in tests). Bytes come in, bytes go out,
// and the modem lines are read and driven.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// The modem's outputs to the UART (the MSR inputs).
struct ModemInputs {
  bool cts = false;
  bool dsr = false;
  bool ring = false;
  bool carrier = false;
  bool operator==(const ModemInputs&) const = default;
};

struct LineFormat {
  uint32_t rate_bps = 0;  // 0 when the divisor is 0
  int data_bits = 8;      // 5-8
  char parity = 'N';      // N, E, O, M (mark), S (space)
  int stop_bits = 1;      // 1 or 2 (1.5 for 5 data bits counts as 2)
};

class LineBackend {
 public:
  virtual ~LineBackend() = default;

  // Descriptors the program's wait polls: readable input, writable output.
  // -1 when the backend has none (memory in tests: every pass of a wait
  // reads and writes it anyway).
  virtual int ReadFd() const { return -1; }
  virtual int WriteFd() const { return -1; }

  // Up to max bytes that have arrived; 0 when none are waiting (which is not a
  // hang-up: a hang-up shows as the carrier dropping).
  virtual size_t Read(uint8_t* bytes, size_t max) = 0;
  // Hands bytes to the line; returns how many it took (0 when it would block).
  // Bytes offered after a hang-up are taken and discarded.
  virtual size_t Write(const uint8_t* bytes, size_t count) = 0;

  // Cheap: the UART reads it on every MSR read.
  virtual ModemInputs Modem() const = 0;
  virtual void SetModemOutputs(bool /*dtr*/, bool /*rts*/) {}
  virtual void SetFormat(const LineFormat& /*format*/) {}

  // True when bytes really cross a wire at the UART's rate (a serial
  // device); the receive time-out then keeps the chip's timing.
  virtual bool PacedByWire() const { return false; }

  // Called by the program's wait about once per PollIntervalNs when
  // PollsModem, for backends that must ask the device for its modem lines.
  virtual bool PollsModem() const { return false; }
  virtual void Poll() {}
  // How long the wait may sleep between polls while PollsModem: a
  // device's modem lines are watched once a second, a layer with a timer of
  // its own (an unfinished character) asks for less.
  static constexpr uint64_t kModemWatchNs = 1'000'000'000;
  virtual uint64_t PollIntervalNs() const { return kModemWatchNs; }

  // Bytes the backend itself still holds for the line (a telnet reply, a
  // partly written escape); tries to pass them on and says whether any remain.
  virtual bool FlushPending() { return false; }
};

}  // namespace platform
