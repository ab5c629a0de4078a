// One COM port as the I/O bus sees it: its registers (com_registers.h), the
// line behind them, opened on first use, and the I/O thread that moves bytes
// between the two (line_pump.h). An answer to the caller on an idle line
// goes to the line from the program's thread, saving the hand-over.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/pc/com_registers.h"
#include "platform/pc/idle.h"
#include "platform/pc/line_backend.h"
#include "platform/pc/line_pump.h"
#include "platform/pc/pic8259.h"

namespace platform {

// Opens the line a COM port has (1-4), registered at the platform's start
// (platform/start.h): the PC does not know the kinds of line. A port with no
// opener stays without a line until a test attaches one.
using ComLineOpener = std::unique_ptr<LineBackend> (*)(int com);
void SetComLineOpener(ComLineOpener opener);

class ComPort {
 public:
  using Cpu = ComCpu;
  ComPort(int com, IrqLine irq, Cpu cpu);
  ~ComPort();
  ComPort(const ComPort&) = delete;
  ComPort& operator=(const ComPort&) = delete;

  uint8_t In(int offset);
  void Out(int offset, uint8_t value);
  // The data register written byte after byte under one lock, as long as the
  // holding register takes them; returns how many it took.
  size_t OutData(const uint8_t* bytes, size_t count);
  // The program is about to wait: what is held for batching goes out now.
  void ReleaseHeldOutput();

  // The line opens on the first access to the port's registers (a listen:
  // line waits for its caller there), unless a test attached one before.
  void Attach(std::shared_ptr<LineBackend> line);
  void Detach();
  // Wakes the I/O thread (thread-safe, cheap when it is already awake).
  void Kick() { pump_.Kick(); }
  // True when the I/O thread is blocked with nothing to do and no time-out.
  bool Idle() const { return !attached_ || pump_.Idle(); }
  bool Attached() const { return attached_.load(); }
  void Reset();

 private:
  void EnsureLine();
  // The port's event source in the program's waits while it has a line.
  void RegisterWithWait();
  void Carry(ComRegisters::Effect effect);
  void WriteDirect(std::string& batch);

  const int com_;
  EventSourceId wait_source_ = 0;
  std::mutex open_mutex_;
  bool open_tried_ = false;
  std::atomic<bool> attached_{false};
  ComRegisters registers_;
  LinePump pump_;  // declared after the registers it reaches: it stops first
};

}  // namespace platform
