// A COM port's I/O thread: it moves bytes between the port's registers
// (com_registers.h) and the line behind them, sends or gathers the
// program's output as the batcher says (output_batcher.h), follows the
// line's modem wires and runs the interrupt handlers the controller delivers
// for the port, as the PC's CPU would. While the program waits for input,
// the program's thread may take the line's bytes itself (TakeInputInWait).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/pc/com_registers.h"
#include "platform/pc/line_backend.h"

namespace platform {

// The CPU's part, which the bus owns: run_interrupts delivers what the
// controller holds for the port's IRQ (true when a handler ran);
// takes_interrupts says whether the program's thread may run one now.
struct ComCpu {
  bool (*run_interrupts)(int irq) = nullptr;
  bool (*takes_interrupts)() = nullptr;
};

class LinePump {
 public:
  LinePump(ComRegisters& registers, int irq, ComCpu cpu) : registers_(registers), irq_(irq), cpu_(cpu) {}
  ~LinePump() { Stop(); }
  LinePump(const LinePump&) = delete;
  LinePump& operator=(const LinePump&) = delete;

  // The wake-up descriptor, opened before the line may call Kick; false
  // (errno set) when it cannot be made.
  bool OpenWake();
  void CloseWake();
  // Starts the thread on a line that outlives it (std::system_error when
  // it cannot start); Stop ends it and waits for it.
  void Start(LineBackend& line);
  void Stop();

  // Wakes the thread (thread-safe, cheap when it is already awake).
  void Kick();
  // True when the thread is blocked with nothing to do and no time-out.
  bool Idle() const { return idle_at_kick_.load() == kicks_.load(); }

  // A direct write of the program's thread: what the line takes unless the
  // thread is busy with it (it is awake then, and takes the rest).
  size_t TryWriteToLine(const std::string& batch);

  // A program halted in its input wait takes the line's interrupt itself, as
  // a PC's CPU does in its idle loop: the wait polls the line's descriptor
  // (none when the receiver has no room or interrupts are off) and owns it
  // until the wait is over, the thread leaving it alone meanwhile, so a
  // caller's byte wakes one thread; once readable, the bytes go to the UART
  // and the receive handler runs on the program's thread, under the locks
  // the I/O thread takes.
  int ReadFdForWait();
  void TakeInputInWait();
  void EndWait() { program_owns_input_.store(false, std::memory_order_release); }

 private:
  void Run();
  bool MoveOutput(std::string& batch);
  bool MoveInput(bool readable);
  bool ReadLineIntoUart();
  size_t WriteToLine(const std::string& batch);
  size_t WriteToLineLocked(const std::string& batch);
  void WaitForWork(bool want_read, bool want_write, int64_t timeout_ns);  // < 0: no time-out

  ComRegisters& registers_;
  const int irq_;
  const ComCpu cpu_;
  LineBackend* line_ = nullptr;  // while the thread runs
  // Around every call that moves bytes through the line (Read, Write,
  // FlushPending): the thread and the program's direct writes take turns.
  std::mutex line_io_mutex_;
  // The program's input wait polls the line's descriptor: the thread does not.
  std::atomic<bool> program_owns_input_{false};
  std::thread thread_;
  int wake_fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> wake_pending_{false};
  std::atomic<uint64_t> kicks_{0};
  std::atomic<uint64_t> idle_at_kick_{UINT64_MAX};
};

}  // namespace platform
