// One COM port: a 16550 model, the line behind it and the I/O thread that
// moves bytes between them. The CPU side (inb/outb) and the I/O thread both
// go through one lock around the model. The I/O thread also runs the
// interrupt handlers the controller delivers, as the PC's CPU would.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/pc/idle.h"
#include "platform/pc/line_backend.h"
#include "platform/pc/output_batcher.h"
#include "platform/pc/uart16550.h"

namespace platform {

// Opens the line a COM port has (1-4), registered at the platform's start
// (platform/start.h): the PC does not know the kinds of line. A port with no
// opener stays without a line until a test attaches one.
using ComLineOpener = std::unique_ptr<LineBackend> (*)(int com);
void SetComLineOpener(ComLineOpener opener);

class ComPort {
 public:
  // The CPU's part, which the bus owns: run_interrupts delivers what the
  // controller holds for the port's IRQ (true when a handler ran);
  // takes_interrupts says whether the program's thread may run one now.
  struct Cpu {
    bool (*run_interrupts)(int irq) = nullptr;
    bool (*takes_interrupts)() = nullptr;
  };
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
  void Kick();
  // True when the I/O thread is blocked with nothing to do and no time-out.
  bool Idle() const;
  bool Attached() const { return attached_.load(); }
  void Reset();

 private:
  void EnsureLine();
  // The port's event source while it has a line. A program halted in its
  // input wait takes the line's interrupt itself, as a PC's CPU does in its
  // idle loop: the wait polls the line's descriptor (none when the receiver
  // has no room or interrupts are off) and owns it until the wait is over,
  // the I/O thread leaving it alone meanwhile, so a caller's byte wakes one
  // thread; once readable, the bytes go to the UART and the receive handler
  // runs on the program's thread, under the locks the I/O thread takes.
  void RegisterWithWait();
  int ReadFdForWait();
  void TakeInputInWait();
  bool ReadLineIntoUart();
  void ApplyLineSettingsLocked(int offset);
  void Run();
  bool HoldOutput(uint64_t now, uint64_t last_write_ns, OutputBatcher& batcher);
  bool MoveOutput(std::string& batch);
  bool MoveInput(bool readable);
  void WaitForWork(bool want_read, bool want_write, int64_t timeout_ns);  // < 0: no time-out
  // Under the lock, after a byte went to the data register.
  bool NoteDataWrittenLocked(bool had_output, uint64_t now);
  // Asks a device with modem wires for them when the last answer is older.
  void PollModemIfOlderThan(uint64_t age_ns);
  // An answer to the caller on an idle line: the program's thread hands it to
  // the line itself, saving the hand-over to the I/O thread and back.
  bool TakeDirectOutputLocked(bool new_output, std::string& batch);
  void WriteDirect(std::string& batch);
  size_t WriteToLine(const std::string& batch);
  size_t WriteToLineLocked(const std::string& batch);

  const int com_;
  const int irq_;
  const Cpu cpu_;
  EventSourceId wait_source_ = 0;
  // The program's input wait polls the line's descriptor: the I/O thread does not.
  std::atomic<bool> program_owns_input_{false};
  std::mutex open_mutex_;
  bool open_tried_ = false;

  std::mutex mutex_;  // the model and the line settings last applied
  // Around every call that moves bytes through the line (Read, Write,
  // FlushPending): the I/O thread and the program's direct writes take turns.
  std::mutex line_io_mutex_;
  std::string direct_leftover_;  // under mutex_: what the line did not take from a direct write
  Uart16550 uart_;
  uint8_t applied_outputs_ = 0;
  LineFormat applied_format_;

  std::shared_ptr<LineBackend> line_;
  std::atomic<bool> attached_{false};
  std::thread thread_;
  int wake_fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> wake_pending_{false};
  std::atomic<uint64_t> kicks_{0};
  std::atomic<uint64_t> idle_at_kick_{UINT64_MAX};
  std::atomic<uint64_t> last_output_ns_{0};  // the program's last THR write
  std::atomic<bool> streaming_{false};
  // A received byte was taken from the UART since the program's last THR
  // write: the next output answers the caller (an echo) and is not held.
  std::atomic<bool> input_since_output_{false};
  // The program waits for input: nothing it wrote is held back any more.
  std::atomic<bool> program_waiting_{false};
  std::atomic<uint64_t> last_modem_poll_ns_{0};
};

}  // namespace platform
