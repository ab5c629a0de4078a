#include "platform/line/telnet.h"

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
  for (uint8_t option : {kEcho, kSga, kBinary}) {
    ours_[option] = Option::kWantYes;
    Send(out, kWill, option);
  }
  for (uint8_t option : {kSga, kBinary}) {
    theirs_[option] = Option::kWantYes;
    Send(out, kDo, option);
  }
  return out;
}

void TelnetCodec::Decode(std::string_view in, std::string& data, std::string& replies) {
  for (char c : in) {
    const auto byte = static_cast<uint8_t>(c);
    switch (state_) {
      case State::kCr:
        state_ = State::kData;
        // Enter is CR LF or CR NUL on the wire; the door wants the CR alone.
        if (byte == '\n' || byte == 0) break;
        [[fallthrough]];
      case State::kData:
        if (byte == kIac) {
          state_ = State::kIac;
        } else {
          data.push_back(c);
          if (byte == '\r') state_ = State::kCr;
        }
        break;
      case State::kIac:
        if (byte == kIac) {
          data.push_back(c);
          state_ = State::kData;
        } else if (byte >= kWill && byte <= kDont) {
          command_ = byte;
          state_ = State::kOption;
        } else {
          state_ = byte == kSb ? State::kSub : State::kData;  // NOP, GA, AYT... carry nothing
        }
        break;
      case State::kOption:
        Negotiate(command_, byte, replies);
        state_ = State::kData;
        break;
      case State::kSub:
        if (byte == kIac) state_ = State::kSubIac;
        break;
      case State::kSubIac: state_ = byte == kSe ? State::kData : State::kSub; break;
    }
  }
}

void TelnetCodec::Encode(std::string_view in, std::string& out) {
  for (char c : in) {
    out.push_back(c);
    if (static_cast<uint8_t>(c) == kIac) out.push_back(c);
  }
}

// Each side of an option answers only a change of state, never a request
// for the state it is already in (RFC 1143). That alone cannot stop a peer
// that takes every answer for a new request: its DONT then DO makes each end
// acknowledge the other's acknowledgement for ever. So an option is answered
// a limited number of times; past that its requests leave it as it is.
void TelnetCodec::Negotiate(uint8_t command, uint8_t option, std::string& replies) {
  const bool positive = command == kWill || command == kDo;
  const bool about_us = command == kDo || command == kDont;
  Option& state = about_us ? ours_[option] : theirs_[option];
  const bool acceptable = about_us ? WeOffer(option) : WeAccept(option);
  const uint8_t yes = about_us ? kWill : kDo;
  const uint8_t no = about_us ? kWont : kDont;
  uint8_t reply = 0;
  Option next = state;
  if (positive) {
    if (state == Option::kYes) return;
    if (!acceptable) {
      reply = state == Option::kNo ? no : 0;
      next = Option::kNo;
    } else {
      reply = state == Option::kNo ? yes : 0;
      next = Option::kYes;
    }
  } else {
    reply = state == Option::kYes ? no : 0;
    next = Option::kNo;
  }
  if (reply != 0) {
    if (answers_[option] >= kMaxAnswersPerOption) return;
    ++answers_[option];
    Send(replies, reply, option);
  }
  state = next;
}

bool TelnetCodec::WeOffer(uint8_t option) { return option == kEcho || option == kSga || option == kBinary; }

bool TelnetCodec::WeAccept(uint8_t option) { return option == kSga || option == kBinary; }

}  // namespace platform
