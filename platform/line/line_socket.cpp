// Connecting or listening for a caller's TCP or unix-domain socket.
#include "platform/line/line_socket.h"

#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/dos/doserror.h"
#include "platform/pc/idle.h"

namespace platform {

namespace {

// Idle 60 s, then 9 probes 20 s apart: a dead peer is found in 240 s.
constexpr int kKeepIdleSeconds = 60;
constexpr int kKeepIntervalSeconds = 20;
constexpr int kKeepProbes = 9;
// Unacknowledged output to a dead peer gives up as soon as the probes would.
constexpr unsigned kUserTimeoutMs = 240'000;

addrinfo* Resolve(const std::string& host, const std::string& port, bool passive, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  if (passive) hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const int result = getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &found);
  if (result != 0) {
    error = gai_strerror(result);
    return nullptr;
  }
  return found;
}

int ListeningSocket(const std::string& host, const std::string& port, std::string& error) {
  addrinfo* found = Resolve(host, port, true, error);
  int fd = -1;
  for (addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
    // Non-blocking: a connection gone between the wait and the accept must
    // not hold the program in accept().
    fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
    if (fd < 0) continue;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, at->ai_addr, at->ai_addrlen) != 0 || listen(fd, 1) != 0) {
      error = HostErrorText(errno);
      close(fd);
      fd = -1;
    }
  }
  if (found != nullptr) freeaddrinfo(found);
  return fd;
}

}  // namespace

int ConnectToCaller(const std::string& host, const std::string& port, std::string& error) {
  addrinfo* found = Resolve(host, port, false, error);
  int fd = -1;
  for (addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
    fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, at->ai_addr, at->ai_addrlen) != 0) {
      error = HostErrorText(errno);
      close(fd);
      fd = -1;
    }
  }
  if (found != nullptr) freeaddrinfo(found);
  if (fd >= 0) ConfigureCallerSocket(fd);
  return fd;
}

int WaitForOneCaller(const std::string& host, const std::string& port, std::string& error,
                     const std::function<void()>& listening) {
  const int listener = ListeningSocket(host, port, error);
  if (listener < 0) return -1;
  listening();
  int fd = -1;
  while (fd < 0) {
    // In the program's wait, so a SIGTERM from the BBS still ends the door.
    WaitUntilReadable(listener);
    fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  }
  close(listener);
  ConfigureCallerSocket(fd);
  return fd;
}

int ConnectToUnixSocket(const std::string& path, std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    // An empty path is most often a host's placeholder left empty (WWIV's %Z
    // once a chain's exec_mode is none): the message says so.
    error = path.empty() ? "no socket path: the host passed an empty path"
                         : "socket path longer than " + std::to_string(sizeof address.sun_path - 1);
    return -1;
  }
  path.copy(address.sun_path, path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = HostErrorText(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

bool NamesUnixSocket(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

void ConfigureCallerSocket(int fd) {
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleSeconds, sizeof kKeepIdleSeconds);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalSeconds, sizeof kKeepIntervalSeconds);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepProbes, sizeof kKeepProbes);
  setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUserTimeoutMs, sizeof kUserTimeoutMs);
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool IsSocket(int fd) {
  int type = 0;
  socklen_t size = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0;
}

}  // namespace platform
