// A serial device's line: termios settings from the UART, modem lines both ways.
#include "platform/line/line_tty.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <cstdlib>
#include <iterator>

namespace platform {

namespace {

struct RateCode {
  uint32_t bps;
  speed_t code;
};

// The standard rates termios can set; a divisor between them takes the nearest.
constexpr RateCode kRates[] = {
    {50, B50},     {75, B75},       {110, B110},     {134, B134},     {150, B150},       {200, B200},
    {300, B300},   {600, B600},     {1200, B1200},   {1800, B1800},   {2400, B2400},     {4800, B4800},
    {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

speed_t NearestRate(uint32_t bps) {
  speed_t best = B9600;
  uint32_t best_distance = UINT32_MAX;
  for (const RateCode& rate : kRates) {
    const uint32_t distance = rate.bps > bps ? rate.bps - bps : bps - rate.bps;
    if (distance < best_distance) {
      best_distance = distance;
      best = rate.code;
    }
  }
  return best;
}

}  // namespace

TtyLine::TtyLine(int fd) : FdLine(fd, fd), fd_(fd) {
  termios mode{};
  if (tcgetattr(fd_, &mode) == 0) {
    cfmakeraw(&mode);
    // The driver reads carrier and CTS itself; the kernel must not act on them,
    // nor drop DTR when the door ends (the BBS still has the caller).
    mode.c_cflag |= CLOCAL | CREAD;
    mode.c_cflag &= ~(HUPCL | CRTSCTS);
    // With VMIN 0 a read that finds nothing returns 0, which reads as a hang-up;
    // with 1 the non-blocking read says EAGAIN instead.
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSANOW, &mode);
  }
  int bits = 0;
  has_modem_lines_ = ioctl(fd_, TIOCMGET, &bits) == 0;
  modem_bits_ = bits;
}

TtyLine::TtyLine(int fd, std::unique_ptr<DeviceLock> lock) : TtyLine(fd) {
  lock_ = std::move(lock);
  exclusive_ = ioctl(fd_, TIOCEXCL) == 0;
}

// Another program may open the device again once the door has let it go
// (one that still has it open keeps it).
TtyLine::~TtyLine() {
  if (exclusive_) ioctl(fd_, TIOCNXCL);
}

ModemInputs TtyLine::Modem() const {
  if (!has_modem_lines_) return FdLine::Modem();
  const int bits = modem_bits_;
  const bool up = !HungUp();
  return ModemInputs{.cts = (bits & TIOCM_CTS) != 0,
                     .dsr = up && (bits & TIOCM_DSR) != 0,
                     .ring = (bits & TIOCM_RNG) != 0,
                     .carrier = up && (bits & TIOCM_CAR) != 0};
}

void TtyLine::SetModemOutputs(bool dtr, bool rts) {
  if (!has_modem_lines_) return;
  int bits = 0;
  if (ioctl(fd_, TIOCMGET, &bits) != 0) return;
  bits = dtr ? (bits | TIOCM_DTR) : (bits & ~TIOCM_DTR);
  bits = rts ? (bits | TIOCM_RTS) : (bits & ~TIOCM_RTS);
  ioctl(fd_, TIOCMSET, &bits);
}

void TtyLine::SetFormat(const LineFormat& format) {
  termios mode{};
  if (tcgetattr(fd_, &mode) != 0) return;
  if (format.rate_bps != 0) {
    const speed_t speed = NearestRate(format.rate_bps);
    cfsetispeed(&mode, speed);
    cfsetospeed(&mode, speed);
  }
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  mode.c_cflag = (mode.c_cflag & ~CSIZE) | kSizes[(format.data_bits - 5) & 3];
  mode.c_cflag &= ~(PARENB | PARODD | CSTOPB);
  if (format.parity == 'E' || format.parity == 'S') mode.c_cflag |= PARENB;
  if (format.parity == 'O' || format.parity == 'M') mode.c_cflag |= PARENB | PARODD;
  if (format.stop_bits == 2) mode.c_cflag |= CSTOPB;
  tcsetattr(fd_, TCSANOW, &mode);
}

void TtyLine::Poll() {
  if (!has_modem_lines_) return;
  int bits = 0;
  if (ioctl(fd_, TIOCMGET, &bits) == 0) modem_bits_ = bits;
}

}  // namespace platform
