// The caller's charset layer: the door's CP437 out as UTF-8, the caller's
// UTF-8 in as CP437, and the auto: probe.
#include "platform/line/line_charset.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/pc/clock.h"
#include "platform/pc/cp437.h"
#include "support/line_memory.h"
#include "support/virtual_clock.h"

namespace platform {
namespace {

std::string Encode(const std::string& cp437) {
  Cp437ToUtf8 encoder;
  std::string utf8;
  encoder.Encode(cp437, utf8);
  return utf8;
}

TEST(Cp437ToUtf8Test, GlyphsControlsAndEscapeSequences) {
  const struct {
    const char* name;
    std::string cp437;
    std::string utf8;
  } cases[] = {
      {"ascii", "Files", "Files"},
      {"letters_and_blocks", "\x82\x9A\xB0\xDB\xC9\xCD\xBB", "éÜ░█╔═╗"},
      {"title_bar_triangles", "\x10\x1F\x1E\x11", "►▼▲◄"},
      {"del_is_a_rubout", "\x7F", "\b \b"},
      {"del_ends_a_sequence", "\x1b[1\x7F", "\x1b[1\b \b"},
      {"ff_is_no_break_space_never_iac", "\xFF", "\u00a0"},
      {"terminal_controls_pass", std::string("\x07\x08\x09\x0A\x0C\x0D", 6),
       std::string("\x07\x08\x09\x0A\x0C\x0D", 6)},
      {"nul_passes", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"other_controls_are_glyphs", "\x01\x0B\x1A", "☺♂→"},
      {"csi_passes", "\x1b[1;33;44m\xFE", "\x1b[1;33;44m■"},
      {"csi_private_and_intermediate", "\x1b[?25l\x1b[0 q", "\x1b[?25l\x1b[0 q"},
      {"two_byte_escape",
       "\x1b"
       "c\x80",
       "\x1b"
       "cÇ"},
      {"high_byte_ends_a_broken_sequence", "\x1b[1\xDB", "\x1b[1█"},
      {"sequence_ends_at_final_byte", "\x1b[2J\x1b[H[", "\x1b[2J\x1b[H["},
      {"string_passes_to_its_bell", "\x1b]0;x\x07\xFE", "\x1b]0;x\x07■"},
      // A fuzz finding: VT inside a string went out raw, not as its glyph.
      {"glyph_control_ends_a_string", "\x1b]\x0b+", "\x1b]♂+"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(c.cp437), c.utf8) << c.name;
    // Cut anywhere: the same bytes.
    Cp437ToUtf8 encoder;
    std::string split;
    for (const char byte : c.cp437) encoder.Encode(std::string(1, byte), split);
    EXPECT_EQ(split, c.utf8) << c.name << " byte by byte";
  }
}

std::string Decode(const std::string& utf8) {
  Utf8ToCp437 decoder;
  std::string cp437;
  decoder.Decode(utf8, 0, cp437);
  return cp437;
}

// Every byte both ways: what the caller's terminal gets for it, and what the
// door gets when the caller types its glyph or the byte itself. A glyph
// comes back as its byte only where that byte is printable; a control byte
// comes only as the key that sends it.
TEST(Cp437GlyphTableTest, EveryByteOutAndItsGlyphAndItselfIn) {
  const std::string acted_on("\x00\x07\x08\x09\x0A\x0C\x0D\x1B", 8);
  for (int value = 0; value < 256; ++value) {
    const std::string byte(1, static_cast<char>(value));
    std::string glyph;
    AppendCp437AsUtf8(glyph, static_cast<uint8_t>(value));
    const bool control = value < 0x20 || value == 0x7F;
    const std::string out = Encode(byte);
    if (acted_on.find(byte) != std::string::npos) {
      EXPECT_EQ(out, byte) << value << ": the terminal carries it out";
    } else if (value == 0x7F) {
      EXPECT_EQ(out, "\b \b") << "DEL rubs out, as on the sysop's screen";
    } else {
      EXPECT_EQ(out, glyph) << value;
    }
    if (value == 0) continue;  // its glyph is the blank, the space's own
    EXPECT_EQ(Decode(glyph), control ? "?" : byte) << value << ": its glyph typed";
    if (control) {
      EXPECT_EQ(Decode(byte), byte) << value << ": the key itself";
    }
  }
}

TEST(Utf8ToCp437Test, CharactersBrokenSequencesAndControls) {
  const struct {
    const char* name;
    std::string utf8;
    std::string cp437;
  } cases[] = {
      {"accents", "Üé", "\x9A\x82"},
      {"blocks", "█░", "\xDB\xB0"},
      {"no_break_space", "\u00a0", "\xFF"},
      {"not_in_the_code_page", "€x", "?x"},
      {"four_byte_character", "\U0001F600!", "?!"},
      {"controls_pass", "\x1b[A\r\x08\x7F", "\x1b[A\r\x08\x7F"},
      {"glyphs_of_esc_cr_bs_del_eof_are_text", "←♪◘⌂→", "?????"},
      {"a_pasted_arrow_starts_no_sequence", "←[2J", "?[2J"},
      {"stray_continuation",
       "\x80"
       "a",
       "?a"},
      {"never_used_bytes", "\xC0\xC1\xF5\xFF", "????"},
      {"broken_by_ascii",
       "\xC3"
       "a",
       "?a"},
      {"broken_by_a_new_lead", "\xC3\xC3\x9C", "?\x9A"},
      {"broken_three_byte",
       "\xE2\x96"
       "b",
       "?b"},
      {"overlong", "\xE0\x80\xA0", "?"},
      {"surrogate", "\xED\xA0\x80", "?"},
      {"beyond_unicode", "\xF4\x90\x80\x80", "?"},
  };
  for (const auto& c : cases) {
    Utf8ToCp437 decoder;
    std::string whole;
    decoder.Decode(c.utf8, 0, whole);
    EXPECT_EQ(whole, c.cp437) << c.name;
    Utf8ToCp437 split_decoder;
    std::string split;
    for (const char byte : c.utf8) split_decoder.Decode(std::string(1, byte), 0, split);
    EXPECT_EQ(split, c.cp437) << c.name << " byte by byte";
  }
}

TEST(Utf8ToCp437Test, UnfinishedSequenceIsGivenUpAfterTheKeyDelay) {
  Utf8ToCp437 decoder;
  std::string out;
  decoder.Decode("\xC3", 1000, out);
  decoder.Flush(1000 + Utf8ToCp437::kUnfinishedDelayMs - 1, out);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(decoder.Pending());
  decoder.Flush(1000 + Utf8ToCp437::kUnfinishedDelayMs, out);
  EXPECT_EQ(out, "?");
  decoder.Decode("A", 1100, out);
  EXPECT_EQ(out, "?A") << "the late continuation is not waited for";
}

class Utf8LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::UseVirtualClock({});
    auto memory = std::make_unique<MemoryLine>();
    caller_ = memory.get();
    line_ = std::make_unique<Utf8Line>(std::move(memory));
  }
  void TearDown() override { test_support::UseRealClock(); }
  std::string ReadAll() {
    uint8_t bytes[64];
    const size_t got = line_->Read(bytes, sizeof bytes);
    return std::string(reinterpret_cast<char*>(bytes), got);
  }

  MemoryLine* caller_ = nullptr;
  std::unique_ptr<Utf8Line> line_;
};

TEST_F(Utf8LineTest, TranslatesBothWays) {
  const std::string door = "\x1b[0;1m\xC9\xCD\xBB \xFF\r\n";
  EXPECT_EQ(line_->Write(reinterpret_cast<const uint8_t*>(door.data()), door.size()), door.size());
  EXPECT_EQ(caller_->TakeSent(), "\x1b[0;1m╔═╗ \u00a0\r\n");
  caller_->Type("Ü\r");
  EXPECT_EQ(ReadAll(), "\x9A\r");
}

TEST_F(Utf8LineTest, UnfinishedCharacterBecomesAQuestionMarkAfterTheDelay) {
  caller_->Type("\xC3");
  EXPECT_EQ(ReadAll(), "");
  EXPECT_TRUE(line_->PollsModem()) << "the wait must come back for it";
  EXPECT_EQ(line_->PollIntervalNs(), Utf8ToCp437::kUnfinishedDelayMs * 1'000'000)
      << "and soon: the wait otherwise sleeps a second between polls";
  AdvanceVirtualClockMs(Utf8ToCp437::kUnfinishedDelayMs);
  EXPECT_EQ(ReadAll(), "?");
  EXPECT_FALSE(line_->PollsModem());
  EXPECT_EQ(line_->PollIntervalNs(), LineBackend::kModemWatchNs);
}

TEST(CursorReportTest, ColumnIsTakenOutOfTheInput) {
  const struct {
    std::string input;
    int column;
    std::string left;
  } cases[] = {
      {"\x1b[1;2R", 2, ""},      {"a\x1b[12;3Rb", 3, "ab"},
      {"\x1b[5;", 0, "\x1b[5;"}, {"\x1b[A\x1b[24;80R", 80, "\x1b[A"},
      {"\x1b[R", 0, "\x1b[R"},
  };
  for (const auto& c : cases) {
    std::string input = c.input;
    EXPECT_EQ(TakeCursorReportColumn(input), c.column) << c.input;
    EXPECT_EQ(input, c.left) << c.input;
  }
}

TEST(CharsetProbeTest, ColumnTwoMeansUtf8AndTypeaheadIsKept) {
  const struct {
    std::string answer;
    bool utf8;
  } cases[] = {{"x\x1b[1;2R", true}, {"x\x1b[1;3R", false}};
  for (const auto& c : cases) {
    auto memory = std::make_unique<MemoryLine>();
    MemoryLine* caller = memory.get();
    caller->Type(c.answer);
    auto line = OpenAutoCharsetLine(std::move(memory));
    EXPECT_EQ(caller->TakeSent(), "\r\xC3\xA9\x1b[6n\r\x1b[K");
    uint8_t bytes[8];
    EXPECT_EQ(line->Read(bytes, sizeof bytes), 1u);
    EXPECT_EQ(bytes[0], 'x');
    const std::string door = "\xDB";
    line->Write(reinterpret_cast<const uint8_t*>(door.data()), door.size());
    EXPECT_EQ(caller->TakeSent(), c.utf8 ? "█" : "\xDB");
  }
}

}  // namespace
}  // namespace platform
