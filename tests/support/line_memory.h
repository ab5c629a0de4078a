// An in-memory caller's line for tests: the test types the caller's bytes,
// reads what the door sent, and sets the modem lines and the transmitter.
// It has no descriptor: every pass of the program's wait reads and writes it.
#pragma once
#include <string>
#include <string_view>

#include "platform/pc/line_backend.h"

namespace platform {

class MemoryLine : public LineBackend {
 public:
  // The caller's side.
  void Type(std::string_view bytes) { typed_.append(bytes); }
  std::string TakeSent();
  void SetCarrier(bool present);
  void SetCts(bool present) { modem_.cts = present; }
  // While held, the line takes nothing, so the UART's output queue backs up.
  void HoldTransmitter(bool held) { held_ = held; }
  bool Dtr() const { return dtr_; }
  bool Rts() const { return rts_; }
  LineFormat LastFormat() const { return format_; }

  // The UART's side.
  size_t Read(uint8_t* bytes, size_t max) override;
  size_t Write(const uint8_t* bytes, size_t count) override;
  ModemInputs Modem() const override { return modem_; }
  void SetModemOutputs(bool dtr, bool rts) override;
  void SetFormat(const LineFormat& format) override { format_ = format; }

 private:
  std::string typed_;
  std::string sent_;
  ModemInputs modem_{.cts = true, .dsr = true, .ring = false, .carrier = true};
  bool held_ = false;
  bool dtr_ = false;
  bool rts_ = false;
  LineFormat format_;
};

}  // namespace platform
