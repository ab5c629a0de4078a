// Where the one grammar of escape sequences ends a sequence, and which bytes
// it refuses, for the sequences a door and its callers' terminals send.
#include "platform/pc/escape_sequence.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// The steps of the bytes after an ESC, one letter each: p part, e end, f foreign.
std::string StepsOf(const std::string& after_escape) {
  EscapeScanner sequence;
  sequence.Start();
  std::string steps;
  for (const char c : after_escape) {
    switch (sequence.Take(static_cast<uint8_t>(c))) {
      case SequenceStep::kPart: steps += 'p'; break;
      case SequenceStep::kEnd: steps += 'e'; break;
      case SequenceStep::kForeign: steps += 'f'; break;
    }
    if (!sequence.Scanning()) break;
  }
  return steps;
}

TEST(EscapeScannerTest, EndsEachKindOfSequenceWhereATerminalDoes) {
  const struct {
    const char* what;
    std::string after_escape;
    std::string steps;
  } cases[] = {
      {"cursor position", "[12;5H", "pppppe"},
      {"private parameters", "[?25l", "ppppe"},
      {"no parameters", "[m", "pe"},
      {"intermediate before the final byte", "[1 q", "pppe"},
      {"two-byte escape", "M", "e"},
      {"escape with an intermediate", " F", "pe"},
      {"single shift: ESC O alone is whole", "OP", "e"},
      {"OSC ended by BEL", "]0;hi\a", "pppppe"},
      {"OSC ended by ESC \\", "]2;x\x1b\\", "pppppe"},
      {"DCS holds line ends", "Pq\r\n\x1b\\", "pppppe"},
      {"a control byte in a control sequence", "[1\x01m", "ppfe"},
      {"ESC inside a control sequence", "[1\x1b", "ppf"},
      {"a high byte in a control sequence", "[1\xB0", "ppf"},
      {"a control byte after ESC", "\x01", "f"},
      {"DEL after ESC", "\x7f", "f"},
      {"a high byte in a string", "]0;\xC3", "pppf"},
      {"ESC and a control byte in a string", "]0\x1b\x01", "pppf"},
  };
  for (const auto& c : cases) EXPECT_EQ(StepsOf(c.after_escape), c.steps) << c.what;
}

TEST(EscapeScannerTest, ClassesAgreeWithTheCodePagesControls) {
  EXPECT_EQ(SequenceByteOf(kEsc), SequenceByte::kEscape);
  EXPECT_EQ(SequenceByteOf(kBel), SequenceByte::kBell);
  for (int byte = '0'; byte <= '9'; ++byte) EXPECT_TRUE(IsParameterDigit(static_cast<uint8_t>(byte)));
  EXPECT_FALSE(IsParameterDigit(kParameterSeparator));
  EXPECT_EQ(SequenceByteOf(0xFF), SequenceByte::kHigh);
}

}  // namespace
}  // namespace platform
