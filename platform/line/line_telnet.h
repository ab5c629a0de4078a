// The telnet layer wrapped around another line: what the client sends is
// decoded before the UART sees it, what the door sends is escaped.
#pragma once
#include <memory>
#include <string>

#include "platform/line/telnet.h"
#include "platform/pc/line_backend.h"

namespace platform {

class TelnetLine : public LineBackend {
 public:
  explicit TelnetLine(std::unique_ptr<LineBackend> inner);

  // None while our answers wait for the client: the I/O thread then waits
  // for the line to take them rather than for more input.
  int ReadFd() const override;
  int WriteFd() const override { return inner_->WriteFd(); }
  size_t Read(uint8_t* bytes, size_t max) override;
  size_t Write(const uint8_t* bytes, size_t count) override;
  bool FlushPending() override;
  ModemInputs Modem() const override { return inner_->Modem(); }
  void SetModemOutputs(bool dtr, bool rts) override { inner_->SetModemOutputs(dtr, rts); }
  void SetFormat(const LineFormat& format) override { inner_->SetFormat(format); }
  void Poll() override { inner_->Poll(); }
  bool PacedByWire() const override { return inner_->PacedByWire(); }
  bool PollsModem() const override { return inner_->PollsModem(); }
  void SetWake(std::function<void()> wake) override { inner_->SetWake(std::move(wake)); }

 private:
  bool AnswersBackedUp() const;

  std::unique_ptr<LineBackend> inner_;
  TelnetCodec codec_;
  std::string decoded_;  // client data not yet taken by the UART
  std::string pending_;  // escaped bytes and answers not yet taken by the line
};

}  // namespace platform
