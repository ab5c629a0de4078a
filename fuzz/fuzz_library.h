// The door library for the targets that drive it: a fresh DoorLibrary for
// each input, as each test has one.
#pragma once
#include <optional>

#include "doorlib/library.h"

namespace fuzz {

inline void FreshDoorLibrary() {
  static std::optional<DoorLibrary> library;
  library.reset();
  library.emplace();
}

}  // namespace fuzz
