// An in-memory caller's line for tests: the test types the caller's bytes,
// reads what the door sent, and sets the modem lines and the transmitter.
#pragma once
#include <mutex>
#include <string>
#include <string_view>

#include "platform/pc/line_backend.h"

namespace platform {

class MemoryLine : public LineBackend {
 public:
  // The caller's side.
  void Type(std::string_view bytes);
  std::string TakeSent();
  void SetCarrier(bool present);
  void SetCts(bool present);
  // While held, the line takes nothing, so the UART's output queue backs up.
  void HoldTransmitter(bool held);
  bool Dtr() const;
  bool Rts() const;
  LineFormat LastFormat() const;

  // The UART's side.
  size_t Read(uint8_t* bytes, size_t max) override;
  size_t Write(const uint8_t* bytes, size_t count) override;
  ModemInputs Modem() const override;
  void SetModemOutputs(bool dtr, bool rts) override;
  void SetFormat(const LineFormat& format) override;

 private:
  mutable std::mutex mutex_;
  std::string typed_;
  std::string sent_;
  ModemInputs modem_{.cts = true, .dsr = true, .ring = false, .carrier = true};
  bool held_ = false;
  bool dtr_ = false;
  bool rts_ = false;
  LineFormat format_;
};

}  // namespace platform
