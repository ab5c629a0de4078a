// A DOOR_COMn setting checked without opening anything: vorthanex --check
// runs where the callers' lines are in use or not yet there.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// Why the setting could never name a line (a kind misspelt, a port out of
// range, a device that is missing or a regular file); "" when it could.
// door32 takes the handle of a DOOR32.SYS, so it is fine only with one.
std::string ComLineSettingProblem(std::string_view setting, bool door32_handle_possible);

}  // namespace platform
