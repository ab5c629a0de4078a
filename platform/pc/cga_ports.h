// The CGA's status port 3DAh and mode-control port 3D8h, as far as the door
// uses them (snow suppression): the status reads alternate between retrace
// and display, and mode-control writes are kept for inspection.
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

constexpr uint16_t kCgaModeControlPort = 0x3D8;
constexpr uint16_t kCgaStatusPort = 0x3DA;
// Bits of the status port.
constexpr uint8_t kCgaDisplayInactive = 0x01;
constexpr uint8_t kCgaVerticalRetrace = 0x08;

uint8_t CgaStatusRead();
void CgaModeControlWrite(uint8_t value);

// The values written to 3D8h, oldest first (the latest few hundred).
std::vector<uint8_t> CgaModeControlWrites();

}  // namespace platform
