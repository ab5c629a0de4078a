// The line of a port whose backend could not be opened: no carrier, so the
// door ends as on a lost carrier; CTS present and output discarded, so
// nothing the door sends before it notices waits on a time-out.
#pragma once
#include "platform/pc/line_backend.h"

namespace platform {

class NoLine : public LineBackend {
 public:
  size_t Read(uint8_t*, size_t) override { return 0; }
  size_t Write(const uint8_t*, size_t count) override { return count; }
  ModemInputs Modem() const override { return ModemInputs{.cts = true}; }
};

}  // namespace platform
