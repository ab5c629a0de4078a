#include "doorlib/chatshell.h"

#include <array>
#include <cstring>
#include <string>

#include "doorlib/output.h"
#include "doorlib/session.h"
#include "platform/portio.h"
#include "platform/video.h"

namespace {

constexpr uint16_t kCgaStatusPort = 0x3DA;
constexpr uint16_t kCgaModePort = 0x3D8;
constexpr uint8_t kVerticalRetrace = 0x08;
constexpr uint8_t kCgaBlankedMode = 0x25;
constexpr uint16_t kBiosModeByte = 0x65;
constexpr int kRowBytes = platform::kScreenColumns * 2;

// On a CGA, touching video memory outside the retrace leaves snow on the
// screen: wait for the retrace and blank the display for the copy.
void BlankDisplayForCopy() {
  if (!platform::SnowCheck()) return;
  while ((platform::inb(kCgaStatusPort) & kVerticalRetrace) == 0) {
  }
  platform::outb(kCgaModePort, kCgaBlankedMode);
}

void UnblankDisplay() {
  if (!platform::SnowCheck()) return;
  platform::outb(kCgaModePort, *platform::RealModePointer(platform::kBiosDataSegment, kBiosModeByte));
}

enum class CopyDirection { kToBuffer, kToScreen };

void CopyRectangle(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint8_t* buffer,
                   CopyDirection direction) {
  const int width_bytes = (right - left + 1) * 2;
  const int rows = bottom - top + 1;
  uint16_t video_offset = static_cast<uint16_t>((top - 1) * kRowBytes + (left - 1) * 2);
  BlankDisplayForCopy();
  for (int row = 0; row < rows; ++row) {
    uint8_t* video = platform::RealModePointer(DoorSession.VideoSegment, video_offset);
    uint8_t* line = buffer + row * width_bytes;
    if (direction == CopyDirection::kToBuffer) {
      std::memcpy(line, video, width_bytes);
    } else {
      std::memcpy(video, line, width_bytes);
    }
    video_offset = static_cast<uint16_t>(video_offset + kRowBytes);
  }
  UnblankDisplay();
}

}  // namespace

void DoorSaveScreen(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint8_t* buffer) {
  CopyRectangle(left, top, right, bottom, buffer, CopyDirection::kToBuffer);
}

void DoorRestoreScreen(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, const uint8_t* buffer) {
  // The copy only reads the buffer in this direction.
  CopyRectangle(left, top, right, bottom, const_cast<uint8_t*>(buffer), CopyDirection::kToScreen);
}

void ChatPutChar(uint8_t ch) {
  (void)ch;
}

void DoorRepaint(const uint8_t* saved_screen) {
  (void)saved_screen;
}

void DoorChat() {}

void DoorShell() {}
