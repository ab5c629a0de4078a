#include "support/line_memory.h"

#include <algorithm>
#include <cstring>

namespace platform {

std::string MemoryLine::TakeSent() {
  std::string sent;
  sent.swap(sent_);
  return sent;
}

void MemoryLine::SetCarrier(bool present) {
  modem_.carrier = present;
  modem_.dsr = present;
}

size_t MemoryLine::Read(uint8_t* bytes, size_t max) {
  const size_t count = std::min(max, typed_.size());
  std::memcpy(bytes, typed_.data(), count);
  typed_.erase(0, count);
  return count;
}

size_t MemoryLine::Write(const uint8_t* bytes, size_t count) {
  if (held_) return 0;
  sent_.append(reinterpret_cast<const char*>(bytes), count);
  return count;
}

void MemoryLine::SetModemOutputs(bool dtr, bool rts) {
  dtr_ = dtr;
  rts_ = rts;
}

}  // namespace platform
