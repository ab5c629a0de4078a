// A real serial device through termios: the UART's divisor and line control
// set the device's rate and format, DTR and RTS drive its modem lines, and
// CTS and carrier are read from it about once a tick. A device with no modem
// lines (a pty standing in for one) has CTS always and carrier until hang-up.
#pragma once
#include <atomic>
#include <string>

#include "platform/line/line_fd.h"

namespace platform {

class TtyLine : public FdLine {
 public:
  // Takes an open descriptor of the device; puts it in raw mode.
  explicit TtyLine(int fd);

  ModemInputs Modem() const override;
  void SetModemOutputs(bool dtr, bool rts) override;
  void SetFormat(const LineFormat& format) override;
  void Poll() override;
  bool PacedByWire() const override { return true; }
  bool PollsModem() const override { return has_modem_lines_; }

 private:
  int fd_;
  bool has_modem_lines_ = false;
  std::atomic<int> modem_bits_{0};  // TIOCM_* as last read
};

}  // namespace platform
