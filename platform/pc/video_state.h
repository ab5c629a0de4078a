// The text screen's state, owned by platform::Machine (on the heap: it holds
// three 64 KiB segments).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/pc/video.h"

namespace platform {

// Every segment the program may address is backed by a full 64 KiB (plus room
// for one screen-sized copy), so no offset a caller computes runs off the end.
inline constexpr std::size_t kVideoSegmentBytes = 0x10000 + kVideoBytes;

struct ScreenRect {
  int left = 1, top = 1, right = kScreenColumns, bottom = kScreenRows;
};

struct VideoState {
  VideoState();  // as the BIOS leaves it at start, in the mode DOOR_VIDEO names
  // The screen as the BIOS leaves it at start in the given mode (a blank
  // screen, attribute 7, window 1-80 x 1-25, cursor at 1,1).
  void StartInMode(uint8_t mode);
  std::array<uint8_t, kVideoSegmentBytes> text{};  // the current mode's text segment
  std::array<uint8_t, kVideoSegmentBytes> bios{};  // segment 0040h
  std::array<uint8_t, kVideoSegmentBytes> scratch{};
  uint8_t mode = 0;  // this and the rest: as the constructor sets them up
  ScreenRect window;
  int cursor_column = 1, cursor_row = 1;  // screen coordinates
  uint8_t attribute = 0;
  uint16_t cursor_shape = 0;
  bool snow_check = true;
  bool whole_screen_cleared = false;
  uint32_t bells = 0;
  ScreenEchoSink echo = nullptr;
};

}  // namespace platform
