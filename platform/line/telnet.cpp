// The telnet codec: IAC escaping and stripping, and option negotiation.
#include "platform/line/telnet.h"

#include <algorithm>

namespace platform {

namespace {

void Send(std::string& out, uint8_t command, uint8_t option) {
  out.push_back(static_cast<char>(TelnetCodec::kIac));
  out.push_back(static_cast<char>(command));
  out.push_back(static_cast<char>(option));
}

}  // namespace

std::string TelnetCodec::Start() {
  std::string out;
  for (uint8_t option : {kEcho, kSga, kBinary}) Request(kWill, option, out);
  for (uint8_t option : {kSga, kBinary}) Request(kDo, option, out);
  return out;
}

void TelnetCodec::Request(uint8_t command, uint8_t option, std::string& out) {
  const bool enable = command == kWill || command == kDo;
  const bool about_us = command == kWill || command == kWont;
  Side& side = about_us ? ours_[option] : theirs_[option];
  switch (side.state) {
    case State::kNo:
    case State::kYes:
      if ((side.state == State::kYes) == enable) return;  // already so
      side.state = enable ? State::kWantYes : State::kWantNo;
      Send(out, command, option);
      break;
    // Under way: a request for the other outcome waits for the answer; one
    // for the outcome under way cancels any request waiting.
    case State::kWantNo: side.opposite_queued = enable; break;
    case State::kWantYes: side.opposite_queued = !enable; break;
  }
}

bool TelnetCodec::Settled() const {
  const auto settled = [](const Side& side) { return side.state == State::kNo || side.state == State::kYes; };
  return std::all_of(ours_.begin(), ours_.end(), settled) && std::all_of(theirs_.begin(), theirs_.end(), settled);
}

void TelnetCodec::Decode(std::string_view in, std::string& data, std::string& replies) {
  for (char c : in) {
    const auto byte = static_cast<uint8_t>(c);
    switch (parse_) {
      case Parse::kCr:
        parse_ = Parse::kData;
        // Enter is CR LF or CR NUL on the wire; the door wants the CR alone.
        if (byte == '\n' || byte == 0) break;
        [[fallthrough]];
      case Parse::kData:
        if (byte == kIac) {
          parse_ = Parse::kIac;
        } else {
          data.push_back(c);
          if (byte == '\r') parse_ = Parse::kCr;
        }
        break;
      case Parse::kIac:
        if (byte == kIac) {
          data.push_back(c);
          parse_ = Parse::kData;
        } else if (byte >= kWill && byte <= kDont) {
          command_ = byte;
          parse_ = Parse::kOption;
        } else {
          parse_ = byte == kSb ? Parse::kSub : Parse::kData;  // NOP, GA, AYT... carry nothing
        }
        break;
      case Parse::kOption:
        Negotiate(command_, byte, replies);
        parse_ = Parse::kData;
        break;
      case Parse::kSub:
        if (byte == kIac) parse_ = Parse::kSubIac;
        break;
      case Parse::kSubIac: parse_ = byte == kSe ? Parse::kData : Parse::kSub; break;
    }
  }
}

void TelnetCodec::AnswersSent() {
  if (++replies_round_ == 0) replies_round_ = 1;  // 0 is a Side never answered
}

void TelnetCodec::Encode(std::string_view in, std::string& out) {
  for (char c : in) {
    out.push_back(c);
    if (static_cast<uint8_t>(c) == kIac) out.push_back(c);
  }
}

// RFC 1143's receipt of WILL/WONT (the peer's side) or DO/DONT (ours). A
// change of state is answered, a refusal too, never a message that confirms
// the state an option is in, and an answer that ends our own negotiation is
// not answered again: no pair of such ends can bounce acknowledgements back
// and forth.
void TelnetCodec::Negotiate(uint8_t command, uint8_t option, std::string& replies) {
  const bool positive = command == kWill || command == kDo;
  const bool about_us = command == kDo || command == kDont;
  Side& side = about_us ? ours_[option] : theirs_[option];
  const uint8_t yes = about_us ? kWill : kDo;
  const uint8_t no = about_us ? kWont : kDont;
  const auto answer_peer = [&](State next, uint8_t reply) {
    if (side.answered_in == replies_round_) return;  // asked again before our answer went: see AnswersSent
    side.answered_in = replies_round_;
    side.state = next;
    Send(replies, reply, option);
  };
  const auto send_queued = [&](State next, uint8_t request) {
    side.state = next;
    side.opposite_queued = false;
    Send(replies, request, option);
  };
  switch (side.state) {
    case State::kNo:
      if (!positive) return;  // confirms what is so
      if (about_us ? WeOffer(option) : WeAccept(option)) {
        answer_peer(State::kYes, yes);
      } else {
        answer_peer(State::kNo, no);
      }
      break;
    case State::kYes:
      if (positive) return;  // confirms what is so
      answer_peer(State::kNo, no);
      break;
    case State::kWantNo:
      // Our "no" answered. A "yes" here is the peer's error: the option
      // ends as our queue says, with nothing sent.
      if (positive) {
        side.state = side.opposite_queued ? State::kYes : State::kNo;
        side.opposite_queued = false;
      } else if (side.opposite_queued) {
        send_queued(State::kWantYes, yes);
      } else {
        side.state = State::kNo;
      }
      break;
    case State::kWantYes:
      if (!positive) {
        side.state = State::kNo;  // refused: a queued "no" has nothing left to do
        side.opposite_queued = false;
      } else if (side.opposite_queued) {
        send_queued(State::kWantNo, no);
      } else {
        side.state = State::kYes;
      }
      break;
  }
}

bool TelnetCodec::WeOffer(uint8_t option) { return option == kEcho || option == kSga || option == kBinary; }

bool TelnetCodec::WeAccept(uint8_t option) { return option == kSga || option == kBinary; }

}  // namespace platform
