// The CGA's status and mode-control ports as the door touches them.
#include "platform/pc/cga_ports.h"

#include "platform/pc/cga_ports_state.h"
#include "platform/pc/machine_state.h"

namespace platform {

namespace {

constexpr size_t kKeptWrites = 256;

CgaPortsState& State() { return MachineState<CgaPortsState>(); }

}  // namespace

uint8_t CgaStatusRead() {
  CgaPortsState& cga = State();
  // Every read moves on to the other half of the frame, so a wait for either
  // edge of the retrace ends at the next read.
  cga.in_retrace = !cga.in_retrace;
  return cga.in_retrace ? (kCgaVerticalRetrace | kCgaDisplayInactive) : 0;
}

void CgaModeControlWrite(uint8_t value) {
  CgaPortsState& cga = State();
  if (cga.mode_writes.size() == kKeptWrites) cga.mode_writes.erase(cga.mode_writes.begin());
  cga.mode_writes.push_back(value);
}

std::vector<uint8_t> CgaModeControlWrites() {
  CgaPortsState& cga = State();
  return cga.mode_writes;
}

}  // namespace platform
