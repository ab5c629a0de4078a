// The kinds of line DOOR_COMn names, and the layers that may stand in front
// of them: as every message that lists them says it, and as the opener and
// the check take a setting apart.
#pragma once
#include <string_view>

namespace platform {

inline constexpr std::string_view kTelnetPrefix = "telnet:";
inline constexpr std::string_view kUtf8Prefix = "utf8:";
inline constexpr std::string_view kAutoPrefix = "auto:";

enum class Charset { kCp437, kUtf8, kAuto };

// The layers a setting asks for, in any order in front of the line itself.
struct LineLayers {
  bool telnet = false;
  Charset charset = Charset::kCp437;
  std::string_view prefixes;  // as written
  std::string_view line;      // what is left: the line itself
};

constexpr LineLayers SplitLayers(std::string_view setting) {
  LineLayers layers;
  const std::string_view whole = setting;
  for (;;) {
    if (setting.starts_with(kTelnetPrefix)) {
      layers.telnet = true;
      setting.remove_prefix(kTelnetPrefix.size());
    } else if (setting.starts_with(kUtf8Prefix)) {
      layers.charset = Charset::kUtf8;
      setting.remove_prefix(kUtf8Prefix.size());
    } else if (setting.starts_with(kAutoPrefix)) {
      layers.charset = Charset::kAuto;
      setting.remove_prefix(kAutoPrefix.size());
    } else {
      break;
    }
  }
  layers.prefixes = whole.substr(0, whole.size() - setting.size());
  layers.line = setting;
  return layers;
}

inline constexpr std::string_view kLineKindsList =
    "stdio, fd:N, tcp:HOST:PORT, listen:HOST:PORT, unix:PATH, or a device path such as /dev/ttyS0; "
    "any of them after telnet:, utf8: or auto:";

}  // namespace platform
