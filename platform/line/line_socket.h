// Opening a caller's line on TCP: connect to a caller, or wait for one.
#pragma once
#include <string>

namespace platform {

// Both give a connected socket set up for a caller, or -1 with `error` set.
int ConnectToCaller(const std::string& host, const std::string& port, std::string& error);
int WaitForOneCaller(const std::string& host, const std::string& port, std::string& error);

// A caller's socket, however it came: keep-alive probes so a silently dead
// caller shows as a lost carrier within five minutes, and no Nagle delay on
// keystroke echoes.
void ConfigureCallerSocket(int fd);
bool IsSocket(int fd);

}  // namespace platform
