// Opening a caller's line on a socket: connect to a caller over TCP or a
// unix-domain stream socket, or wait for one over TCP.
#pragma once
#include <functional>
#include <string>

namespace platform {

// Both give a connected socket set up for a caller, or -1 with `error` set.
// `listening` runs once the port is bound, before the wait for the caller.
int ConnectToCaller(const std::string& host, const std::string& port, std::string& error);
int WaitForOneCaller(const std::string& host, const std::string& port, std::string& error,
                     const std::function<void()>& listening);
// A host that listens on a socket in the file system (a WWIV unix-socket chain).
int ConnectToUnixSocket(const std::string& path, std::string& error);
bool NamesUnixSocket(const std::string& path);

// A caller's socket, however it came: keep-alive probes so a silently dead
// caller shows as a lost carrier within five minutes, and no Nagle delay on
// keystroke echoes.
void ConfigureCallerSocket(int fd);
bool IsSocket(int fd);

}  // namespace platform
