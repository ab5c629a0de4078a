// When a COM port's I/O thread sends what the program wrote and when it
// gathers it: a byte after a quiet spell goes out at once (an echo must not
// wait); while the program streams a screen, bytes are gathered for a moment
// so a page costs a few write() calls rather than hundreds. Time stamps in,
// hold or release out: no clock, no lock, no thread.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// The line counts as streaming within 2 ms of its last write; the program
// as producing while its last byte is under 0.5 ms old.
inline constexpr uint64_t kStreamingGapNs = 2'000'000;
inline constexpr uint64_t kProducerGapNs = 500'000;
inline constexpr uint64_t kMaxHoldNs = 2'000'000;
inline constexpr size_t kBatchBytes = 2048;

// A batch begun while the program is already producing is part of a
// stream; one begun after a quiet spell, after the program took a byte from
// the caller, or after it waited for input, is an answer (an echo).
constexpr bool BatchStartsStream(bool answers_caller, bool after_wait, uint64_t now_ns,
                                 uint64_t last_program_write_ns) {
  return !answers_caller && !after_wait && now_ns - last_program_write_ns < kProducerGapNs;
}

// What the I/O thread knows each time it could move the transmitter's bytes.
struct OutputMoment {
  uint64_t now_ns = 0;
  size_t queued_bytes = 0;             // in the transmitter, not yet on the line
  bool streaming = false;              // the batch they belong to began a stream
  uint64_t last_line_write_ns = 0;     // the I/O thread's last write to the line
  uint64_t last_program_write_ns = 0;  // the program's last byte to the data register
  bool program_waiting = false;        // the program waits for input
};

class OutputBatcher {
 public:
  // True: keep the bytes back for now (for at most kProducerGapNs before
  // asking again); false: send them.
  bool Hold(const OutputMoment& moment) {
    if (moment.queued_bytes == 0 || !moment.streaming || moment.now_ns - moment.last_line_write_ns > kStreamingGapNs) {
      hold_started_ns_ = 0;
      return false;
    }
    if (hold_started_ns_ == 0) hold_started_ns_ = moment.now_ns;
    const bool producing = !moment.program_waiting && moment.now_ns - moment.last_program_write_ns < kProducerGapNs;
    if (producing && moment.queued_bytes < kBatchBytes && moment.now_ns - hold_started_ns_ < kMaxHoldNs) return true;
    hold_started_ns_ = 0;
    return false;
  }

 private:
  uint64_t hold_started_ns_ = 0;  // 0: nothing held
};

}  // namespace platform
