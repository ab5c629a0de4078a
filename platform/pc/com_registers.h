// A COM port's registers as the program's inb/outb reach them: the 16550
// model under one lock, the line settings last applied to the line, and what
// the output batcher needs to know of the program's writes. The I/O thread
// (line_pump.h) moves bytes in and out through the same lock.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/pc/line_backend.h"
#include "platform/pc/output_batcher.h"
#include "platform/pc/uart16550.h"

namespace platform {

class ComRegisters {
 public:
  explicit ComRegisters(IrqLine irq) : uart_(irq) {}
  ComRegisters(const ComRegisters&) = delete;
  ComRegisters& operator=(const ComRegisters&) = delete;

  // What a register access leaves for the port to do once the lock is
  // released: wake the I/O thread, or hand an answer to the line itself.
  struct Effect {
    bool kick = false;
    bool direct = false;
    std::string batch;  // direct: the bytes taken from the transmitter
  };

  // The program's side. In says whether reading made room in a full receiver.
  uint8_t In(int offset, bool& made_room);
  Effect Out(int offset, uint8_t value);
  // The data register written byte after byte under one lock, as long as
  // the holding register takes them; taken says how many it took.
  Effect OutData(const uint8_t* bytes, size_t count, size_t& taken);
  // What a direct write left over goes out with the I/O thread's next batch;
  // true when anything is left.
  bool EndDirectWrite(std::string rest);
  // The program is about to wait: true when it left output behind.
  bool NoteProgramWaits();

  // The line the settings reach (null: none); attaching applies them all.
  void AttachLine(std::shared_ptr<LineBackend> line);
  std::shared_ptr<LineBackend> DetachLine();
  void Reset();

  // The I/O thread's side, each step under the lock.
  OutputMoment OutputNow(uint64_t now_ns, uint64_t last_line_write_ns);
  // Appends what is waiting to go to the line (false when nothing is);
  // was_full says the holding register was taken.
  bool TakeOutput(std::string& batch, bool& was_full);
  void OutputDone(size_t still_unsent);
  size_t ReceiveRoom();
  // Bytes read from the line; fewer than asked from an unpaced line ends the burst.
  void Receive(const uint8_t* bytes, size_t got, size_t asked, bool paced_by_wire);
  // What the I/O thread learns of the port on each pass: the line's modem
  // inputs, now set in the model, the next receive deadline (the time-out
  // due at now fired) and whether the receiver has room.
  struct Status {
    ModemInputs modem;
    std::optional<uint64_t> receive_deadline_ns;
    bool receive_room = false;
  };
  Status Sync(LineBackend& line, uint64_t now_ns);
  // Received bytes not yet taken by the program, or a receive timer running.
  bool InputLeft();
  // The line's read descriptor while the receiver has room (else -1).
  int ReadFdWithRoom();
  // Asks a device with modem wires for them when the last answer is older.
  void PollModemIfOlderThan(LineBackend& line, uint64_t age_ns);
  uint64_t LastModemPollNs() const { return last_modem_poll_ns_.load(std::memory_order_relaxed); }

 private:
  // Under the lock, after a byte went to the data register.
  bool NoteDataWrittenLocked(bool had_output, uint64_t now);
  void ApplyLineSettingsLocked(int offset);
  // An answer to the caller on an idle line: the program's thread hands it to
  // the line itself, saving the hand-over to the I/O thread and back.
  Effect AfterOutputLocked(bool new_output);

  std::mutex mutex_;  // everything below but the modem poll's time
  Uart16550 uart_;
  std::shared_ptr<LineBackend> line_;
  uint8_t applied_outputs_ = 0;
  LineFormat applied_format_;
  std::string direct_leftover_;  // what the line did not take from a direct write

  uint64_t last_output_ns_ = 0;  // the program's last THR write
  bool streaming_ = false;
  // A received byte was taken from the UART since the program's last THR
  // write: the next output answers the caller (an echo) and is not held.
  bool input_since_output_ = false;
  // The program waits for input: nothing it wrote is held back any more.
  bool program_waiting_ = false;
  // When the line was last asked for its modem wires: the I/O thread asks
  // outside the lock, the program under it, one at a time.
  std::atomic<uint64_t> last_modem_poll_ns_{0};
};

}  // namespace platform
