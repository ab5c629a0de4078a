#include "platform/pc/cga_ports.h"

#include <mutex>

namespace platform {

namespace {

constexpr uint8_t kDisplayInactive = 0x01;
constexpr uint8_t kVerticalRetrace = 0x08;
constexpr size_t kKeptWrites = 256;

struct CgaPorts {
  std::mutex mutex;
  bool in_retrace = false;
  std::vector<uint8_t> mode_writes;
};
CgaPorts Cga;

}  // namespace

uint8_t CgaStatusRead() {
  std::lock_guard lock(Cga.mutex);
  // Every read moves on to the other half of the frame, so a wait for either
  // edge of the retrace ends at the next read.
  Cga.in_retrace = !Cga.in_retrace;
  return Cga.in_retrace ? (kVerticalRetrace | kDisplayInactive) : 0;
}

void CgaModeControlWrite(uint8_t value) {
  std::lock_guard lock(Cga.mutex);
  if (Cga.mode_writes.size() == kKeptWrites) Cga.mode_writes.erase(Cga.mode_writes.begin());
  Cga.mode_writes.push_back(value);
}

std::vector<uint8_t> CgaModeControlWrites() {
  std::lock_guard lock(Cga.mutex);
  return Cga.mode_writes;
}

void ResetCgaPortsForTest() {
  std::lock_guard lock(Cga.mutex);
  Cga.in_retrace = false;
  Cga.mode_writes.clear();
}

}  // namespace platform
