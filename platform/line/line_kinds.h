// The kinds of line DOOR_COMn names, and the layers that may stand in front
// of them, as every message that lists them says it.
#pragma once
#include <string_view>

namespace platform {

inline constexpr std::string_view kLineKindsList =
    "stdio, fd:N, tcp:HOST:PORT, listen:HOST:PORT, unix:PATH, or a device path such as /dev/ttyS0; "
    "any of them after telnet:, utf8: or auto:";

}  // namespace platform
