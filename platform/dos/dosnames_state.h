// The DOS drives' state, owned by platform::Machine.
#pragma once
#include <array>
#include <string>

namespace platform {

inline constexpr int kDosDriveCount = 26;

struct DosNamesState {
  int selected = -1;                                          // not yet decided from the host directory
  std::array<std::string, kDosDriveCount> remembered_dirs{};  // host directories of the drives not selected
};

}  // namespace platform
