// One COM port as the I/O bus sees it: the 16550 model, the line behind it
// (opened on first use) and the event source that connects the two in the
// program's wait. There is no thread of the port's own: the bytes that
// arrive are moved into the receive FIFO on every pass of a wait and when
// the program reads the line status or data register, and the program's
// output goes to the line with a non-blocking write when it enters the
// transmitter; what the line does not take waits in the UART's bounded
// output queue, and the wait polls the line for writability while any does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/pc/idle.h"
#include "platform/pc/line_backend.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart16550.h"

namespace platform {

// Opens the line a COM port has (1-4), registered at the platform's start
// (platform/start.h): the PC does not know the kinds of line. A port with no
// opener stays without a line until a test attaches one.
using ComLineOpener = std::unique_ptr<LineBackend> (*)(int com);
void SetComLineOpener(ComLineOpener opener);

// The CPU's part, which the bus owns: run_interrupts delivers what the
// controller holds for the port's IRQ; takes_interrupts says whether the CPU
// may run a handler now.
struct ComCpu {
  bool (*run_interrupts)(int irq) = nullptr;
  bool (*takes_interrupts)() = nullptr;
};

class ComPort {
 public:
  using Cpu = ComCpu;
  ComPort(int com, IrqLine irq, Cpu cpu);
  ~ComPort();
  ComPort(const ComPort&) = delete;
  ComPort& operator=(const ComPort&) = delete;

  uint8_t In(int offset);
  void Out(int offset, uint8_t value);
  // The data register written byte after byte in one access, as long as the
  // holding register takes them; returns how many it took.
  size_t OutData(const uint8_t* bytes, size_t count);

  // The line opens on the first access to the port's registers (a listen:
  // line waits for its caller there), unless a test attached one before.
  void Attach(std::shared_ptr<LineBackend> line);
  void Detach();
  bool Attached() const { return line_ != nullptr; }
  void Reset();

  // One pass of the wait for this port: the modem wires and the receive
  // time-out looked at, what the line holds moved into the FIFO (and on to
  // the handler, chunk by chunk, as far as there is room), and what waits
  // for the line handed to it. A line with a descriptor that was found empty
  // less than a millisecond ago is not read again (its descriptor wakes the
  // wait when bytes come), unless take_input_now. A pass that finds the
  // caller gone ends the wait it belongs to. Tests drive a port by calling it.
  void Service(bool take_input_now = false);

 private:
  void EnsureLine();
  void RegisterWithWait();
  // Reads what the line holds into the FIFO as far as it has room; true when
  // the line filled it (more may be waiting).
  bool ReceiveFromLine();
  // A register read that would find the FIFO empty first looks at the line,
  // at most once a millisecond while the line has had nothing.
  void ReceiveBeforeRead();
  bool LineMayHaveMore() const;
  void SendToLine();
  void SyncModem();
  void PollModemIfOlderThan(uint64_t age_ns);
  void ApplyLineSettings(int offset);
  int ReadFdForWait() const;
  int WriteFdForWait();
  uint32_t MsUntilDue() const;

  const int com_;
  const int irq_;
  const Cpu cpu_;
  Uart16550 uart_;
  std::shared_ptr<LineBackend> line_;
  EventSourceId wait_source_ = 0;
  bool open_tried_ = false;
  uint8_t applied_outputs_ = 0;
  LineFormat applied_format_;
  uint64_t last_modem_poll_ns_ = 0;
  // When a read last found the line with fewer bytes than asked; none since
  // a read that filled the FIFO.
  bool line_drained_ = false;
  uint64_t drained_at_ms_ = 0;
  size_t pulled_since_pass_ = 0;       // bytes the register reads asked the line for since the last pass
  bool carrier_lost_in_pass_ = false;  // the last pass found the caller gone: the wait ends rather than block
};

}  // namespace platform
