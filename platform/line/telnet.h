// The telnet layer between a caller's telnet client and the UART, both ways:
// IAC doubling and stripping, option negotiation (we WILL ECHO, SGA and
// BINARY and ask the client to DO SGA and BINARY; anything else is refused),
// subnegotiations dropped, and Enter arriving as CR alone: a client's CR LF
// and CR NUL both reach the door as one CR.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class TelnetCodec {
 public:
  static constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
  static constexpr uint8_t kBinary = 0, kEcho = 1, kSga = 3;

  // The negotiation we open with.
  std::string Start();
  // Client bytes in; the door's bytes appended to `data`, our answers to `replies`.
  void Decode(std::string_view in, std::string& data, std::string& replies);
  // The door's bytes out, escaped for the client.
  static void Encode(std::string_view in, std::string& out);

 private:
  enum class State { kData, kCr, kIac, kOption, kSub, kSubIac };
  enum class Option { kNo, kYes, kWantYes };

  void Negotiate(uint8_t command, uint8_t option, std::string& replies);
  static bool WeOffer(uint8_t option);
  static bool WeAccept(uint8_t option);

  static constexpr uint8_t kMaxAnswersPerOption = 16;

  State state_ = State::kData;
  uint8_t command_ = 0;
  std::array<Option, 256> ours_{};      // options on our side (WILL)
  std::array<Option, 256> theirs_{};    // options on the client's side (DO)
  std::array<uint8_t, 256> answers_{};  // answers sent per option, both sides
};

}  // namespace platform
