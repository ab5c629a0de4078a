// The telnet layer as a table: client bytes in, the door's bytes and our
// answers out; and the door's bytes escaped on the way to the client.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/line/telnet.h"

namespace {

using platform::TelnetCodec;

const std::string kIac = "\xFF";
const std::string kWill = "\xFB", kWont = "\xFC", kDo = "\xFD", kDont = "\xFE";
const std::string kEcho = "\x01", kSga = "\x03", kBinary = std::string("\x00", 1);

struct DecodeCase {
  const char* name;
  std::string in;
  std::string data;
  std::string replies;
};

class TelnetDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TelnetDecodeTest, DecodesClientBytes) {
  const DecodeCase& c = GetParam();
  TelnetCodec codec;
  codec.Start();
  std::string data, replies;
  codec.Decode(c.in, data, replies);
  EXPECT_EQ(data, c.data);
  EXPECT_EQ(replies, c.replies);
}

// A sequence cut across two reads decodes as one.
TEST_P(TelnetDecodeTest, DecodesTheSameBytePerByte) {
  const DecodeCase& c = GetParam();
  TelnetCodec codec;
  codec.Start();
  std::string data, replies;
  for (char byte : c.in) codec.Decode(std::string(1, byte), data, replies);
  EXPECT_EQ(data, c.data);
  EXPECT_EQ(replies, c.replies);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetDecodeTest,
    ::testing::Values(
        DecodeCase{"plain", "abc", "abc", ""},
        DecodeCase{"doubled_iac_is_one_ff", "a" + kIac + kIac + "b",
                   "a\xFF"
                   "b",
                   ""},
        DecodeCase{"cr_lf_is_cr", "x\r\ny", "x\ry", ""},
        DecodeCase{"cr_nul_is_cr", std::string("x\r\0y", 4), "x\ry", ""},
        DecodeCase{"lone_cr_stays", "\r\r", "\r\r", ""},
        DecodeCase{"cr_then_iac_iac", "\r" + kIac + kIac, "\r\xFF", ""}, DecodeCase{"lf_alone_kept", "\n", "\n", ""},
        DecodeCase{"acks_of_our_offers_need_no_answer",
                   kIac + kDo + kEcho + kIac + kDo + kSga + kIac + kWill + kSga + kIac + kWill + kBinary + "k", "k",
                   ""},
        DecodeCase{"unknown_option_refused", kIac + kWill + "\x18" + kIac + kDo + "\x1F", "",
                   kIac + kDont + "\x18" + kIac + kWont + "\x1F"},
        DecodeCase{"dont_echo_answered_once", kIac + kDo + kEcho + kIac + kDont + kEcho + kIac + kDont + kEcho, "",
                   kIac + kWont + kEcho},
        DecodeCase{"subnegotiation_dropped",
                   "a" + kIac + "\xFA\x18" + std::string(1, '\0') + "VT100" + kIac + "\xF0" + "b", "ab", ""},
        DecodeCase{"iac_inside_subnegotiation", kIac + "\xFA\x1F" + kIac + kIac + kIac + "\xF0" + "z", "z", ""},
        DecodeCase{"nop_and_ayt_carry_nothing", kIac + "\xF1" + kIac + "\xF6" + "q", "q", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TelnetCodecTest, OpensWithOurOffersAndRequests) {
  TelnetCodec codec;
  EXPECT_EQ(codec.Start(), kIac + kWill + kEcho + kIac + kWill + kSga + kIac + kWill + kBinary + kIac + kDo + kSga +
                               kIac + kDo + kBinary);
}

// Random client bytes, rich in IAC, CR and option codes, cut at random
// places: the pieces decode exactly as the whole does.
TEST(TelnetCodecTest, AnySplitDecodesAsTheWhole) {
  std::mt19937 random(20261222);
  const uint8_t alphabet[] = {0xFF, 0xFF, 0xFB, 0xFC, 0xFD, 0xFE, 0xFA, 0xF0, '\r', '\n', 0, 1, 3, 'a', 0x18};
  for (int round = 0; round < 200; ++round) {
    std::string in;
    for (int i = 0; i < 64; ++i) in.push_back(static_cast<char>(alphabet[random() % sizeof alphabet]));
    TelnetCodec whole, pieces;
    std::string whole_data, whole_replies, piece_data, piece_replies;
    whole.Decode(in, whole_data, whole_replies);
    for (size_t at = 0; at < in.size();) {
      const size_t length = 1 + random() % 5;
      pieces.Decode(std::string_view(in).substr(at, length), piece_data, piece_replies);
      at += length;
    }
    ASSERT_EQ(piece_data, whole_data) << round;
    ASSERT_EQ(piece_replies, whole_replies) << round;
  }
}

TEST(TelnetCodecTest, OutgoingIacIsDoubled) {
  std::string out;
  TelnetCodec::Encode(
      "a\xFF\xFF"
      "b\r\n",
      out);
  EXPECT_EQ(out,
            "a\xFF\xFF\xFF\xFF"
            "b\r\n");
}

}  // namespace

namespace {

// Two codecs back to back, the door's and the client's, each of whose
// requests goes through its own state machine. Pump() delivers everything
// in flight, one direction after the other, until both fall quiet.
using T = TelnetCodec;

struct BackToBack {
  TelnetCodec door, client;
  std::string to_door, to_client;
  int deliveries = 0;  // one-way trips that carried something: a round trip is two
  int commands = 0;    // negotiation commands put on the wire

  void Start() {
    Put(to_client, door.Start());
    Put(to_door, client.Start());
    Pump();
  }
  void Put(std::string& wire, const std::string& bytes) {
    commands += static_cast<int>(bytes.size() / 3);
    wire += bytes;
  }
  void Pump() {
    std::string data;
    for (int guard = 0; guard < 1000 && (!to_door.empty() || !to_client.empty()); ++guard) {
      Deliver(to_client, client, to_door, data);
      Deliver(to_door, door, to_client, data);
    }
    EXPECT_EQ(data, "") << "negotiation never reaches the door as data";
  }
  void Deliver(std::string& wire, TelnetCodec& receiver, std::string& back, std::string& data) {
    if (wire.empty()) return;
    ++deliveries;
    std::string replies;
    receiver.Decode(std::exchange(wire, {}), data, replies);
    Put(back, replies);
    receiver.AnswersSent();
  }
  // Both ends agree on every option, and neither is still negotiating.
  void ExpectAgreed() const {
    EXPECT_TRUE(door.Settled());
    EXPECT_TRUE(client.Settled());
    for (int option = 0; option < 256; ++option) {
      const auto o = static_cast<uint8_t>(option);
      EXPECT_EQ(door.OursEnabled(o), client.TheirsEnabled(o)) << option;
      EXPECT_EQ(door.TheirsEnabled(o), client.OursEnabled(o)) << option;
    }
  }
};

TEST(TelnetQMethodTest, TheOpeningSettlesInOneRoundTrip) {
  BackToBack ends;
  ends.Start();
  EXPECT_EQ(ends.deliveries, 3) << "both openings cross, then the refusal of ECHO to the door";
  EXPECT_EQ(ends.commands, 5 + 5 + 2) << "each end refuses the other's ECHO, once";
  ends.ExpectAgreed();
  for (const TelnetCodec* end : {&ends.door, &ends.client}) {
    EXPECT_FALSE(end->OursEnabled(TelnetCodec::kEcho));
    EXPECT_TRUE(end->OursEnabled(TelnetCodec::kSga) && end->TheirsEnabled(TelnetCodec::kSga));
    EXPECT_TRUE(end->OursEnabled(TelnetCodec::kBinary) && end->TheirsEnabled(TelnetCodec::kBinary));
  }
}

// Requests made at once by one end (or both), after the opening: every
// request costs at most one round trip and one answer, a request for the
// state an option is in costs nothing, and both ends agree afterwards.
TEST(TelnetQMethodTest, RequestSequencesSettleInOneRoundTripPerRequest) {
  constexpr uint8_t kTerminalType = 24;
  struct Step {
    bool by_client;
    uint8_t command, option;
  };
  const struct {
    const char* name;
    std::vector<Step> requests;
    int deliveries, commands;
    bool binary_from_client, binary_from_door;  // afterwards
  } cases[] = {
      {"dont then do binary", {{true, T::kDont, T::kBinary}, {true, T::kDo, T::kBinary}}, 4, 4, true, true},
      {"dont, do, dont: the last word holds",
       {{true, T::kDont, T::kBinary}, {true, T::kDo, T::kBinary}, {true, T::kDont, T::kBinary}},
       2,
       2,
       true,
       false},
      {"do binary when it is on: nothing", {{true, T::kDo, T::kBinary}}, 0, 0, true, true},
      {"dont binary twice: one negotiation",
       {{true, T::kDont, T::kBinary}, {true, T::kDont, T::kBinary}},
       2,
       2,
       true,
       false},
      {"do an option the door refuses", {{true, T::kDo, kTerminalType}}, 2, 2, true, true},
      {"both ends turn binary off at once",
       {{true, T::kDont, T::kBinary}, {false, T::kWont, T::kBinary}},
       2,
       2,
       true,
       false},
      {"the client turns its binary off as the door asks for it (on already: nothing)",
       {{true, T::kWont, T::kBinary}, {false, T::kDo, T::kBinary}},
       2,
       2,
       false,
       true},
      {"door: wont then will binary", {{false, T::kWont, T::kBinary}, {false, T::kWill, T::kBinary}}, 4, 4, true, true},
      {"off and back on, from both ends",
       {{true, T::kDont, T::kBinary},
        {true, T::kDo, T::kBinary},
        {false, T::kDont, T::kBinary},
        {false, T::kDo, T::kBinary}},
       5,  // the door's second request rides on its answer to the client's first
       8,
       true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BackToBack ends;
    ends.Start();
    ends.deliveries = ends.commands = 0;
    for (const Step& step : c.requests) {
      std::string out;
      (step.by_client ? ends.client : ends.door).Request(step.command, step.option, out);
      ends.Put(step.by_client ? ends.to_door : ends.to_client, out);
    }
    ends.Pump();
    EXPECT_EQ(ends.deliveries, c.deliveries);
    EXPECT_EQ(ends.commands, c.commands);
    EXPECT_LE(ends.commands, 2 * static_cast<int>(c.requests.size())) << "at most one answer per request";
    EXPECT_LE(ends.deliveries, 2 * static_cast<int>(c.requests.size())) << "at most one round trip per request";
    ends.ExpectAgreed();
    EXPECT_EQ(ends.door.OursEnabled(TelnetCodec::kBinary), c.binary_from_door);
    EXPECT_EQ(ends.door.TheirsEnabled(TelnetCodec::kBinary), c.binary_from_client);
  }
}

// A client that sends DONT BINARY and DO BINARY behind its own state
// machine's back, the second before our answer to the first can have
// reached it: each end would take each answer for a new request and the two
// would toggle the option for ever. The request that crossed our answer
// changes nothing, and the client's answer to ours settles both ends.
TEST(TelnetQMethodTest, RegressionAPeerAskingAgainBeforeOurAnswerSettlesBothEnds) {
  BackToBack ends;
  ends.Start();
  ends.commands = 0;
  ends.to_door = kIac + kDont + kBinary + kIac + kDo + kBinary;
  ends.Pump();
  EXPECT_TRUE(ends.to_door.empty() && ends.to_client.empty()) << "fell quiet";
  EXPECT_EQ(ends.commands, 2) << "our WONT, the client's DONT";
  ends.ExpectAgreed();
  EXPECT_FALSE(ends.door.OursEnabled(TelnetCodec::kBinary));
}

// The door once a client has taken all it offered and asked.
TelnetCodec DoorWithItsOpeningAccepted() {
  TelnetCodec door;
  door.Start();
  std::string data, replies;
  door.Decode(
      kIac + kDo + kEcho + kIac + kDo + kSga + kIac + kDo + kBinary + kIac + kWill + kSga + kIac + kWill + kBinary,
      data, replies);
  EXPECT_EQ(replies, "") << "answers need no answer";
  EXPECT_TRUE(door.Settled());
  door.AnswersSent();
  return door;
}

// Only a request that crosses our answer on the same side of the option
// goes unanswered: one sent after the answer left is answered, whatever it
// asks, and so is a request about another option or the other side.
TEST(TelnetQMethodTest, EveryRequestAfterOurAnswerLeftIsAnswered) {
  const std::string kTerminalType = "\x18";
  const struct {
    const char* name;
    std::vector<std::string> batches;  // our answers leave between batches
    std::string replies;
  } cases[] = {
      {"off and on again, after each answer",
       {kIac + kDont + kEcho, kIac + kDo + kEcho},
       kIac + kWont + kEcho + kIac + kWill + kEcho},
      {"off and on again before the answer", {kIac + kDont + kEcho + kIac + kDo + kEcho}, kIac + kWont + kEcho},
      {"a refused option asked twice, after each answer",
       {kIac + kWill + kTerminalType, kIac + kWill + kTerminalType},
       kIac + kDont + kTerminalType + kIac + kDont + kTerminalType},
      {"a refused option asked twice before the answer",
       {kIac + kWill + kTerminalType + kIac + kWill + kTerminalType},
       kIac + kDont + kTerminalType},
      {"two options, and both sides of one, at once",
       {kIac + kDont + kEcho + kIac + kDont + kSga + kIac + kWont + kSga},
       kIac + kWont + kEcho + kIac + kWont + kSga + kIac + kDont + kSga},
  };
  for (const auto& c : cases) {
    TelnetCodec door = DoorWithItsOpeningAccepted();
    std::string data, replies;
    for (const std::string& batch : c.batches) {
      door.Decode(batch, data, replies);
      door.AnswersSent();
    }
    EXPECT_EQ(replies, c.replies) << c.name;
    EXPECT_EQ(data, "") << c.name;
  }
}

// A client that keeps to the RFC, turning the door's echo off and on
// again twenty times, each request after the door's answer to the last:
// every request is answered and the two ends agree after each, whether
// the client is a script of bytes or a codec of its own.
TEST(TelnetQMethodTest, RegressionAClientTogglingEchoTwentyTimesGetsEveryAnswer) {
  constexpr int kToggles = 20;
  TelnetCodec door = DoorWithItsOpeningAccepted();
  const std::string requests[] = {kIac + kDont + kEcho, kIac + kDo + kEcho};
  const std::string answers[] = {kIac + kWont + kEcho, kIac + kWill + kEcho};
  std::string data, replies;
  int answered = 0;
  for (int toggle = 0; toggle < kToggles; ++toggle) {
    for (const bool on : {false, true}) {
      replies.clear();
      door.Decode(requests[on ? 1 : 0], data, replies);
      door.AnswersSent();
      if (replies == answers[on ? 1 : 0]) ++answered;
      EXPECT_EQ(door.OursEnabled(TelnetCodec::kEcho), on) << "toggle " << toggle;
    }
  }
  EXPECT_EQ(answered, 2 * kToggles);

  BackToBack ends;
  ends.Start();
  ends.commands = 0;
  for (int toggle = 0; toggle < kToggles; ++toggle) {
    for (const uint8_t command : {T::kDont, T::kDo}) {
      std::string out;
      ends.client.Request(command, T::kBinary, out);
      ends.Put(ends.to_door, out);
      ends.Pump();
      ends.ExpectAgreed();
      EXPECT_EQ(ends.door.OursEnabled(T::kBinary), command == T::kDo) << "toggle " << toggle;
    }
  }
  EXPECT_EQ(ends.commands, 2 * 2 * kToggles) << "each request and its answer";
}

}  // namespace
