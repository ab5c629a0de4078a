// A caller's line on inherited file descriptors or the program's stdin and stdout.
#include "platform/line/line_fd.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "platform/line/line_fd_state.h"
#include "platform/line/line_socket.h"
#include "platform/pc/machine_state.h"

namespace platform {

namespace {

// Our own descriptors never block the program and never reach a child
// (the DOS shell must not get the caller's line).
void PrepareOwnedFd(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const int fd_flags = fcntl(fd, F_GETFD);
  if (fd_flags >= 0) fcntl(fd, F_SETFD, fd_flags | FD_CLOEXEC);
}

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// A caller's terminal handed over as stdin: raw while the door has it (each
// key as typed, Enter as CR, Ctrl-C a byte like any other), and given back
// in the modes it came with.
LineFdState& State() { return MachineState<LineFdState>(); }

void TakeBorrowedTerminal(int fd) {
  termios modes{};
  if (State().fd >= 0 || !isatty(fd) || tcgetattr(fd, &modes) != 0) return;
  termios raw = modes;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return;
  State() = {fd, modes};
}

// Borrowed descriptors (stdin, stdout) share their open file with the BBS, so
// they keep its blocking mode; the line asks first instead of waiting in them.
bool ReadyFor(int fd, short events) {
  pollfd ready{fd, events, 0};
  return poll(&ready, 1, 0) > 0 && ready.revents != 0;
}

}  // namespace

FdLine::FdLine(int read_fd, int write_fd, bool borrowed)
    : read_fd_(read_fd), write_fd_(write_fd), borrowed_(borrowed), write_is_socket_(IsSocket(write_fd)) {
  if (!borrowed_) {
    PrepareOwnedFd(read_fd_);
    if (write_fd_ != read_fd_) PrepareOwnedFd(write_fd_);
  } else {
    TakeBorrowedTerminal(read_fd_);
  }
}

FdLine::~FdLine() {
  if (borrowed_) {
    RestoreBorrowedTerminalModes();
    return;
  }
  close(read_fd_);
  if (write_fd_ != read_fd_) close(write_fd_);
}

int FdLine::ReadFd() const { return HungUp() ? -1 : read_fd_; }

int FdLine::WriteFd() const { return HungUp() || output_failed_ ? -1 : write_fd_; }

size_t FdLine::Read(uint8_t* bytes, size_t max) {
  if (HungUp() || max == 0) return 0;
  if (borrowed_ && !ReadyFor(read_fd_, POLLIN)) {
    if (output_failed_) HangUp();
    return 0;
  }
  const ssize_t got = read(read_fd_, bytes, max);
  if (got > 0) return static_cast<size_t>(got);
  // End of file, or an error such as a reset connection or a pty whose other
  // side closed (EIO): the caller is gone. So is one whose output failed,
  // once nothing it sent is left.
  if (got == 0 || !WouldBlock(errno) || output_failed_) HangUp();
  return 0;
}

size_t FdLine::Write(const uint8_t* bytes, size_t count) {
  if (HungUp() || output_failed_) return count;  // nobody is listening any more
  // A blocking pipe with room takes PIPE_BUF bytes without waiting.
  if (borrowed_ && !ReadyFor(write_fd_, POLLOUT)) return 0;
  if (borrowed_ && !write_is_socket_) count = std::min<size_t>(count, PIPE_BUF);
  // A caller gone from a socket must not raise SIGPIPE in whatever program runs the line.
  const ssize_t put =
      write_is_socket_ ? send(write_fd_, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT) : write(write_fd_, bytes, count);
  if (put >= 0) return static_cast<size_t>(put);
  if (WouldBlock(errno)) return 0;
  OutputFailed();
  return count;
}

void FdLine::OutputFailed() {
  output_failed_ = true;
  // A peer that closed may have sent keys first: they are read before the
  // carrier drops (the wait polls the descriptor and reads them).
  if (!ReadyFor(read_fd_, POLLIN)) HangUp();
}

void RestoreBorrowedTerminalModes() {
  if (State().fd < 0) return;
  tcsetattr(State().fd, TCSANOW, &State().modes);
  State() = {};
}

ModemInputs FdLine::Modem() const {
  const bool up = !HungUp();
  return ModemInputs{.cts = true, .dsr = up, .ring = false, .carrier = up};
}

}  // namespace platform
