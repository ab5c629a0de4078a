// The telnet layer between a caller's telnet client and the UART, both ways:
// IAC doubling and stripping, option negotiation by RFC 1143's Q method (we
// WILL ECHO, SGA and BINARY and ask the client to DO SGA and BINARY; anything
// else is refused; every request that changes an option's state is
// answered, one that confirms it never is, so two ends settle in one round
// trip per request),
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
  // Our own request (RFC 1143's Q method): WILL/WONT for our side of the
  // option, DO/DONT for the peer's. What must go to the peer is appended to
  // `out`: nothing when the option is already so, or while a negotiation
  // for it is under way (the request then waits its turn, or cancels the
  // one waiting).
  void Request(uint8_t command, uint8_t option, std::string& out);
  // Client bytes in; the door's bytes appended to `data`, our answers to `replies`.
  void Decode(std::string_view in, std::string& data, std::string& replies);
  // Our replies so far have left for the peer. Until they have, a peer that
  // asks about one side of an option again after we answered it there
  // cannot have seen the answer: it broke the RFC (its own request was
  // still under way), and that request changes nothing and is not
  // answered. Two ends that each took the other's answer for a new request
  // would otherwise toggle the option for ever; as it is, the peer's own
  // answer to ours settles both ends on the state we answered.
  void AnswersSent();
  // The door's bytes out, escaped for the client.
  static void Encode(std::string_view in, std::string& out);

  bool OursEnabled(uint8_t option) const { return ours_[option].state == State::kYes; }
  bool TheirsEnabled(uint8_t option) const { return theirs_[option].state == State::kYes; }
  // No negotiation under way for any option, on either side.
  bool Settled() const;

 private:
  enum class Parse { kData, kCr, kIac, kOption, kSub, kSubIac };
  // RFC 1143's states of one side of an option, with its queue bit: a
  // request for the opposite made while a negotiation was under way.
  enum class State : uint8_t { kNo, kYes, kWantNo, kWantYes };
  struct Side {
    State state = State::kNo;
    bool opposite_queued = false;
    uint32_t answered_in = 0;  // the round of replies that last answered the peer here
  };

  void Negotiate(uint8_t command, uint8_t option, std::string& replies);
  static bool WeOffer(uint8_t option);
  static bool WeAccept(uint8_t option);

  Parse parse_ = Parse::kData;
  uint8_t command_ = 0;
  std::array<Side, 256> ours_{};    // options on our side (WILL)
  std::array<Side, 256> theirs_{};  // options on the client's side (DO)
  uint32_t replies_round_ = 1;      // counts AnswersSent, so none matches a Side's 0
};

}  // namespace platform
