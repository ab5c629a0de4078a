// The state of chat and the shell: the screens they saved, the line chat
// wraps from, and how a pass of the chat loop gives the processor away.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "platform/pc/video.h"

struct ChatShellState {
  // Apart, so the shell entered from chat leaves chat its own copy.
  std::array<uint8_t, platform::kVideoBytes> ChatScreen{};
  std::array<uint8_t, platform::kVideoBytes> ShellScreen{};
  std::array<uint8_t, (platform::kScreenColumns - 1) * 2> ChatLine{};  // columns 1-79 of the cursor's row
  // Empty: platform::WaitForEvent. A test replaces it to move the clock or
  // make a key arrive between passes.
  std::function<void()> idle_step;
};
