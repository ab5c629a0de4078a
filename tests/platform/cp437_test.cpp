#include "platform/pc/cp437.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

std::string Utf8(uint8_t byte) {
  std::string out;
  AppendCp437AsUtf8(out, byte);
  return out;
}

TEST(Cp437Test, GlyphsIncludeTheControlRange) {
  const struct {
    uint8_t byte;
    const char* utf8;
  } cases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x07, "•"}, {0x0A, "◙"}, {0x1B, "←"}, {0x1F, "▼"}, {'A', "A"},       {0x7F, "⌂"},
      {0x82, "é"}, {0xB0, "░"}, {0xC9, "╔"}, {0xDB, "█"}, {0xE1, "ß"}, {0xFE, "■"}, {0xFF, "\u00a0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8(c.byte), c.utf8) << int(c.byte);
}

TEST(Cp437Test, EveryByteRoundTripsThroughUnicode) {
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_EQ(Cp437FromUnicode(kCp437Glyphs[byte]), byte) << byte;
  }
  EXPECT_EQ(Cp437FromUnicode(U' '), 0x20) << "the blank is the space, not byte 0";
  EXPECT_EQ(Cp437FromUnicode(U'€'), std::nullopt);
}

}  // namespace
}  // namespace platform
