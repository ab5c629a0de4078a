// A caller's line on file descriptors: an inherited socket, a pty, a pipe
// pair or the program's own stdin/stdout. There are no modem wires, so CTS is
// always present and the carrier is present until the peer hangs up or the
// connection fails; a read that finds nothing waiting is not a hang-up.
#pragma once
#include "platform/pc/line_backend.h"

namespace platform {

// The caller's terminal taken over as stdin (raw while the line has it) back
// in the modes it came with; the program's end calls it, as _exit runs no
// destructors.
void RestoreBorrowedTerminalModes();

class FdLine : public LineBackend {
 public:
  // The line owns (and closes) its descriptors unless `borrowed` (stdin/stdout;
  // a terminal there is made raw, as a serial line delivers bytes).
  FdLine(int read_fd, int write_fd, bool borrowed = false);
  ~FdLine() override;

  int ReadFd() const override;
  int WriteFd() const override;
  size_t Read(uint8_t* bytes, size_t max) override;
  size_t Write(const uint8_t* bytes, size_t count) override;
  ModemInputs Modem() const override;

 protected:
  bool HungUp() const { return hung_up_; }
  void HangUp() { hung_up_ = true; }
  // A write failed: nothing more reaches the caller, but what the caller sent
  // before it went is still read; the line hangs up once that is taken.
  void OutputFailed();

 private:
  int read_fd_;
  int write_fd_;
  bool borrowed_;
  bool write_is_socket_;
  bool hung_up_ = false;
  bool output_failed_ = false;
};

}  // namespace platform
