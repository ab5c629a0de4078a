// A real serial device through termios: the UART's divisor and line control
// set the device's rate and format, DTR and RTS drive its modem lines, and
// CTS and carrier are read from it about once a tick. A device with no modem
// lines (a pty standing in for one) has CTS always and carrier until hang-up.
#pragma once
#include <memory>
#include <string>

#include "platform/line/line_fd.h"
#include "platform/line/line_lock.h"

namespace platform {

class TtyLine : public FdLine {
 public:
  // Takes an open descriptor of the device; puts it in raw mode. A device
  // the door opened itself comes with its lock file (none where the lock
  // directory cannot be written) and is opened exclusively (TIOCEXCL), so
  // no other program opens it while the door has it.
  explicit TtyLine(int fd);
  TtyLine(int fd, std::unique_ptr<DeviceLock> lock);
  ~TtyLine() override;
  TtyLine(const TtyLine&) = delete;
  TtyLine& operator=(const TtyLine&) = delete;

  ModemInputs Modem() const override;
  void SetModemOutputs(bool dtr, bool rts) override;
  void SetFormat(const LineFormat& format) override;
  void Poll() override;
  bool PacedByWire() const override { return true; }
  bool PollsModem() const override { return has_modem_lines_; }

 private:
  int fd_;
  std::unique_ptr<DeviceLock> lock_;
  bool exclusive_ = false;
  bool has_modem_lines_ = false;
  int modem_bits_ = 0;  // TIOCM_* as last read
};

}  // namespace platform
