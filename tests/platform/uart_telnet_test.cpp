// The telnet layer as a table: client bytes in, the door's bytes and our
// answers out; and the door's bytes escaped on the way to the client.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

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

// Two ends that each answer every change of state, wired back to back; the
// client then sends DONT BINARY and DO BINARY of its own accord.
TEST(TelnetCodecTest, RegressionDontThenDoBinaryBouncedForEver) {
  TelnetCodec door, client;
  std::string to_client = door.Start();
  std::string to_door = client.Start() + std::string("\xFF\xFE\x00\xFF\xFD\x00", 6);
  std::string data;
  int rounds = 0;
  while ((!to_client.empty() || !to_door.empty()) && rounds < 1000) {
    std::string client_replies, door_replies;
    client.Decode(to_client, data, client_replies);
    door.Decode(to_door, data, door_replies);
    to_client = door_replies;
    to_door = client_replies;
    ++rounds;
  }
  EXPECT_LT(rounds, 100);
  EXPECT_EQ(data, "");
}

}  // namespace
