// A layer wrapped around another line: everything is passed to the inner
// line unless the layer has business with it.
#pragma once
#include <algorithm>
#include <memory>
#include <string>

#include "platform/pc/line_backend.h"

namespace platform {

class LineLayer : public LineBackend {
 public:
  explicit LineLayer(std::unique_ptr<LineBackend> inner) : inner_(std::move(inner)) {}

  int ReadFd() const override { return inner_->ReadFd(); }
  int WriteFd() const override { return inner_->WriteFd(); }
  size_t Read(uint8_t* bytes, size_t max) override { return inner_->Read(bytes, max); }
  size_t Write(const uint8_t* bytes, size_t count) override { return inner_->Write(bytes, count); }
  bool FlushPending() override { return inner_->FlushPending(); }
  ModemInputs Modem() const override { return inner_->Modem(); }
  void SetModemOutputs(bool dtr, bool rts) override { inner_->SetModemOutputs(dtr, rts); }
  void SetFormat(const LineFormat& format) override { inner_->SetFormat(format); }
  bool PollsModem() const override { return inner_->PollsModem(); }
  void Poll() override { inner_->Poll(); }
  uint64_t PollIntervalNs() const override { return inner_->PollIntervalNs(); }
  bool PacedByWire() const override { return inner_->PacedByWire(); }

 protected:
  LineBackend& inner() const { return *inner_; }
  // Hands as much of pending to the inner line as it takes; true when some
  // is left (here or in the inner line).
  bool PassOn(std::string& pending) {
    while (!pending.empty()) {
      const size_t put = inner_->Write(reinterpret_cast<const uint8_t*>(pending.data()), pending.size());
      if (put == 0) break;
      pending.erase(0, put);
    }
    return !pending.empty() || inner_->FlushPending();
  }
  // Moves up to max bytes of taken into bytes.
  static size_t Hand(std::string& taken, uint8_t* bytes, size_t max);

 private:
  std::unique_ptr<LineBackend> inner_;
};

inline size_t LineLayer::Hand(std::string& taken, uint8_t* bytes, size_t max) {
  const size_t count = std::min(max, taken.size());
  taken.copy(reinterpret_cast<char*>(bytes), count);
  taken.erase(0, count);
  return count;
}

}  // namespace platform
