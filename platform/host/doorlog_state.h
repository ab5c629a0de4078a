// The door log's state, owned by platform::Machine.
#pragma once
#include <string>

namespace platform {

struct DoorLogState {
  bool looked_up = false;
  std::string target;  // a file's absolute path, "syslog", or "" for no log
  bool session_started = false;
};

}  // namespace platform
