#include "platform/host/keydecoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace platform {
namespace {

std::string Extended(uint8_t scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

// Feeds each piece at its own time (ms), then lets the clock run 1 s more.
std::string Decode(std::initializer_list<std::pair<std::string, uint64_t>> pieces) {
  KeyDecoder decoder(FallbackKeySequences());
  std::string keys;
  uint64_t last_ms = 0;
  for (const auto& [bytes, at_ms] : pieces) {
    decoder.Flush(at_ms, keys);
    decoder.Feed(bytes, at_ms, keys);
    last_ms = at_ms;
  }
  decoder.Flush(last_ms + 1000, keys);
  return keys;
}

std::string Decode(const std::string& bytes) { return Decode({{bytes, 0}}); }

TEST(KeyDecoderTest, TerminalSequencesBecomePcKeys) {
  // clang-format off
  const struct {
    const char* bytes;
    std::string keys;
  } cases[] = {
      {"\x1bOP", Extended(59)},     {"\x1b[11~", Extended(59)},  {"\x1b[[A", Extended(59)},
      {"\x1bOS", Extended(62)},     {"\x1b[15~", Extended(63)},  {"\x1b[17~", Extended(64)},
      {"\x1b[18~", Extended(65)},   {"\x1b[19~", Extended(66)},  {"\x1b[20~", Extended(67)},
      {"\x1b[21~", Extended(68)},   {"\x1b[H", Extended(71)},    {"\x1bOH", Extended(71)},
      {"\x1b[1~", Extended(71)},    {"\x1b[A", Extended(72)},    {"\x1bOA", Extended(72)},
      {"\x1b[5~", Extended(73)},    {"\x1b[D", Extended(75)},    {"\x1b[C", Extended(77)},
      {"\x1b[F", Extended(79)},     {"\x1b[4~", Extended(79)},   {"\x1b[B", Extended(80)},
      {"\x1b[6~", Extended(81)},    {"\x1b[2~", Extended(82)},   {"\x1b[3~", Extended(83)},
      {"\x1b" "d", Extended(32)},   {"\x1b" "D", Extended(32)},  {"\x1bq", Extended(16)},
      {"\x1bm", Extended(50)},      {"\x1bz", Extended(44)},     {"\x1bO", Extended(24)},
      {"\x7f", "\b"},               {"\b", "\b"},                {"\r", "\r"},
      {"\x03", "\x03"},             {"ab", "ab"},                {"\x1b", "\x1b"},
      {"\x1b\x1b", "\x1b\x1b"},     {"\x1b" "1", "\x1b" "1"},    {"\x1b[", "\x1b["},
      {"\xc3\xa9", "\x82"},         {"\xe2\x96\xa0", "\xfe"},    {"\xe2\x98\xba", "\x01"},
      {"\xe2\x82\xac", ""},         {"\x80\xffx", "x"},          {"\xc3x", "x"},
      {"\x1b[1;5A", ""},            {"\x1b[<0;3;4Mx", "x"},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << ::testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoderTest, NulByteIsDroppedSoItCannotPoseAsAnExtendedKey) { EXPECT_EQ(Decode(std::string("a\0b", 3)), "ab"); }

TEST(KeyDecoderTest, SequenceSplitAcrossTwoReadsIsStillOneKey) {
  EXPECT_EQ(Decode({{"\x1b", 0}, {"[20~", 10}}), Extended(67));
  EXPECT_EQ(Decode({{"\x1b[2", 0}, {"0~x", 30}}), Extended(67) + "x");
  EXPECT_EQ(Decode({{"\xc3", 0}, {"\xa9", 20}}), "\x82");
}

TEST(KeyDecoderTest, EscAloneIsDecidedOnlyAfterThePause) {
  KeyDecoder decoder(FallbackKeySequences());
  std::string keys;
  decoder.Feed("\x1b", 1000, keys);
  decoder.Flush(1000 + KeyDecoder::kLoneEscDelayMs - 1, keys);
  EXPECT_EQ(keys, "") << "too early: it may still become a sequence";
  EXPECT_TRUE(decoder.Pending());
  decoder.Flush(1000 + KeyDecoder::kLoneEscDelayMs, keys);
  EXPECT_EQ(keys, "\x1b");
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoderTest, EscFollowedLaterByALetterIsTwoKeysNotAlt) {
  EXPECT_EQ(Decode({{"\x1b", 0}, {"d", 200}}),
            "\x1b"
            "d");
}

TEST(KeyDecoderTest, OverlongUnknownSequenceIsDroppedNotKeptForever) {
  std::string endless = "\x1b[";
  endless += std::string(KeyDecoder::kMaxSequenceBytes - endless.size(), '1');
  EXPECT_EQ(Decode({{endless, 0}, {"x", 1}}), "x");
}

TEST(KeyDecoderTest, TerminfoSequencesAreUsedBesideTheFallbacks) {
  std::vector<KeySequence> keys = {{"\x1b[Z9", 67}};
  for (auto& k : FallbackKeySequences()) keys.push_back(k);
  KeyDecoder decoder(keys);
  std::string out;
  decoder.Feed("\x1b[Z9\x1b[A", 0, out);
  EXPECT_EQ(out, Extended(67) + Extended(72));
}

// Keys typed quickly arrive in reads cut anywhere; the keys must not depend on
// where the cuts fall, and every 0 must be followed by a scan code.
TEST(KeyDecoderTest, RandomInputDecodesTheSameHoweverItIsCut) {
  const std::string fragments[] = {"\x1b[20~",
                                   "\x1bOP",
                                   "\x1b[A",
                                   "\x1b"  // NOLINT(bugprone-suspicious-missing-comma): ESC then d, split so
                                   "d",    // that the d is not read as a hex digit of the escape
                                   "\x1b[1;5C",
                                   "\x1b[",
                                   "\xc3\xa9",
                                   "\xe2\x96",
                                   "\x80",
                                   "a",
                                   "\r",
                                   "\x7f",
                                   "\x1b\x1b",
                                   std::string(1, '\0'),
                                   "\x1bO",
                                   "~",
                                   "5",
                                   std::string(20, ';')};
  std::mt19937 random(20240601);
  for (int run = 0; run < 500; ++run) {
    std::string input;
    for (int i = 0; i < 12; ++i) input += fragments[random() % std::size(fragments)];
    input += "z";  // ends every pending prefix without a pause

    KeyDecoder whole(FallbackKeySequences());
    std::string keys_whole;
    whole.Feed(input, 0, keys_whole);

    KeyDecoder cut(FallbackKeySequences());
    std::string keys_cut;
    for (std::size_t at = 0; at < input.size();) {
      const std::size_t length = 1 + random() % 4;
      cut.Feed(std::string_view(input).substr(at, length), 0, keys_cut);
      at += length;
    }
    ASSERT_EQ(keys_cut, keys_whole) << ::testing::PrintToString(input);
    for (std::size_t i = 0; i < keys_whole.size(); ++i) {
      if (keys_whole[i] == '\0') {
        ASSERT_LT(i + 1, keys_whole.size()) << ::testing::PrintToString(input);
        ++i;
      }
    }
  }
}

}  // namespace
}  // namespace platform
