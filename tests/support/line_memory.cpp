#include "support/line_memory.h"

#include <algorithm>
#include <cstring>

namespace platform {

void MemoryLine::Type(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    typed_.append(bytes);
  }
  Wake();
}

std::string MemoryLine::TakeSent() {
  std::lock_guard lock(mutex_);
  std::string sent;
  sent.swap(sent_);
  return sent;
}

void MemoryLine::SetCarrier(bool present) {
  {
    std::lock_guard lock(mutex_);
    modem_.carrier = present;
    modem_.dsr = present;
  }
  Wake();
}

void MemoryLine::SetCts(bool present) {
  {
    std::lock_guard lock(mutex_);
    modem_.cts = present;
  }
  Wake();
}

void MemoryLine::HoldTransmitter(bool held) {
  {
    std::lock_guard lock(mutex_);
    held_ = held;
  }
  Wake();
}

bool MemoryLine::Dtr() const {
  std::lock_guard lock(mutex_);
  return dtr_;
}

bool MemoryLine::Rts() const {
  std::lock_guard lock(mutex_);
  return rts_;
}

LineFormat MemoryLine::LastFormat() const {
  std::lock_guard lock(mutex_);
  return format_;
}

size_t MemoryLine::Read(uint8_t* bytes, size_t max) {
  std::lock_guard lock(mutex_);
  const size_t count = std::min(max, typed_.size());
  std::memcpy(bytes, typed_.data(), count);
  typed_.erase(0, count);
  return count;
}

size_t MemoryLine::Write(const uint8_t* bytes, size_t count) {
  std::lock_guard lock(mutex_);
  if (held_) return 0;
  sent_.append(reinterpret_cast<const char*>(bytes), count);
  return count;
}

ModemInputs MemoryLine::Modem() const {
  std::lock_guard lock(mutex_);
  return modem_;
}

void MemoryLine::SetModemOutputs(bool dtr, bool rts) {
  std::lock_guard lock(mutex_);
  dtr_ = dtr;
  rts_ = rts;
}

void MemoryLine::SetFormat(const LineFormat& format) {
  std::lock_guard lock(mutex_);
  format_ = format;
}

}  // namespace platform
