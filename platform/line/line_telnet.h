// The telnet layer wrapped around another line: what the client sends is
// decoded before the UART sees it, what the door sends is escaped.
#pragma once
#include <memory>
#include <string>

#include "platform/line/line_layer.h"
#include "platform/line/telnet.h"

namespace platform {

class TelnetLine final : public LineLayer {
 public:
  explicit TelnetLine(std::unique_ptr<LineBackend> inner);

  // None while our answers wait for the client: the wait then waits
  // for the line to take them rather than for more input.
  int ReadFd() const override;
  size_t Read(uint8_t* bytes, size_t max) override;
  size_t Write(const uint8_t* bytes, size_t count) override;
  bool FlushPending() override;

 private:
  bool AnswersBackedUp() const;

  TelnetCodec codec_;
  std::string decoded_;  // client data not yet taken by the UART
  std::string pending_;  // escaped bytes and answers not yet taken by the line
};

}  // namespace platform
