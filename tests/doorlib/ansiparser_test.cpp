// The parser alone, on a performer that records what it is handed, in order:
// print "text", exec hh, csi PARAMETERS FINAL (the final as a character or
// <hh>), esc hh.
#include "doorlib/ansiparser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Hex(uint8_t byte) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X", byte);
  return hex;
}

class RecordingPerformer final : public AnsiPerformer {
 public:
  std::string trace;

  void Print(std::string_view glyphs) override { Event("print \"" + std::string(glyphs) + "\""); }
  void Execute(uint8_t control) override { Event("exec " + Hex(control)); }
  void CsiDispatch(const CsiParameters& parameters, uint8_t final_byte) override {
    std::string event = "csi ";
    for (std::size_t i = 0; i < parameters.Count(); ++i) {
      if (i > 0) event += ';';
      event += std::to_string(parameters[i]);
    }
    event += ' ';
    if (final_byte > ' ' && final_byte < 127) {
      event += static_cast<char>(final_byte);
    } else {
      event.append("<").append(Hex(final_byte)).append(">");
    }
    Event(event);
  }
  void EscDispatch(uint8_t byte) override { Event("esc " + Hex(byte)); }

 private:
  void Event(const std::string& event) {
    if (!trace.empty()) trace += ", ";
    trace += event;
  }
};

const std::string E = "\x1b";

struct ParserCase {
  const char* name;
  std::vector<std::string> writes;  // each one Advance, so sequences can be split
  const char* trace;
};

const ParserCase kCases[] = {
    {"a run of glyphs is one print", {"abc \x01\xB0\xFF"}, "print \"abc \x01\xB0\xFF\""},
    {"a run ends at each write", {"ab", "cd"}, "print \"ab\", print \"cd\""},
    {"every control but ESC is executed",
     {std::string("a\0\a\b\t\n\x0c\r\x7f", 9) + "b"},
     "print \"a\", exec 00, exec 07, exec 08, exec 09, exec 0A, exec 0C, exec 0D, exec 7F, print \"b\""},
    {"other bytes below 32 are glyphs", {"\x01\x1a\x1c\x1f"}, "print \"\x01\x1a\x1c\x1f\""},
    {"bare final", {E + "[K"}, "csi  K"},
    {"parameters and final", {E + "[5;10H"}, "csi 5;10 H"},
    {"empty parameters read 0", {E + "[1;;33m" + E + "[5;H"}, "csi 1;0;33 m, csi 5;0 H"},
    {"split at every byte", {E, "[", "1", ";", "2", "m"}, "csi 1;2 m"},
    {"semicolon after bracket is a final", {E + "[;5H"}, "csi  ;, print \"5H\""},
    {"ESC after bracket is a final, not a new sequence", {E + "[" + E + "[K"}, "csi  <1B>, print \"[K\""},
    {"a control ends the parameters as their final", {E + "[5\rx"}, "csi 5 <0D>, print \"x\""},
    {"ESC and another byte", {E + "x" + E + "\t"}, "esc 78, esc 09"},
    {"ESC ESC begins a sequence again", {E + E + "[2J"}, "esc 1B, csi 2 J"},
    {"counts saturate", {E + "[65535;65536;99999999999A"}, "csi 65535;65535;65535 A"},
};

TEST(AnsiParserTest, HandsEachFindingToThePerformer) {
  for (const ParserCase& c : kCases) {
    SCOPED_TRACE(c.name);
    AnsiParser parser;
    RecordingPerformer performer;
    for (const std::string& bytes : c.writes) parser.Advance(performer, bytes);
    EXPECT_EQ(performer.trace, c.trace);
    EXPECT_EQ(parser.State(), AnsiParserState::kText);
    EXPECT_EQ(parser.EscapeLength(), 0u);
  }
}

TEST(AnsiParserTest, KeepsTheOpenSequenceBetweenWrites) {
  AnsiParser parser;
  RecordingPerformer performer;
  parser.Advance(performer, E);
  EXPECT_EQ(parser.State(), AnsiParserState::kEscape);
  parser.Advance(performer, "[");
  EXPECT_EQ(parser.State(), AnsiParserState::kCsiEntry);
  parser.Advance(performer, "12;");
  EXPECT_EQ(parser.State(), AnsiParserState::kCsiParameters);
  EXPECT_EQ(parser.EscapeLength(), 5u);
  EXPECT_EQ(parser.Parameters().Count(), 2u);
  EXPECT_EQ(performer.trace, "");
  parser.Advance(performer, "7m");
  EXPECT_EQ(performer.trace, "csi 12;7 m");
}

TEST(AnsiParserTest, CharactersPastTheCapacityAreDropped) {
  AnsiParser parser;
  RecordingPerformer performer;
  // ESC [ 1 and 252 ";" fill the 255 characters: 253 parameters, the last
  // ones empty; the digits and ";" after them are lost.
  parser.Advance(performer, E + "[1" + std::string(252, ';'));
  EXPECT_EQ(parser.EscapeLength(), kEscapeBufferCapacity);
  parser.Advance(performer, std::string(1000, ';') + "99");
  EXPECT_EQ(parser.EscapeLength(), kEscapeBufferCapacity);
  EXPECT_EQ(parser.Parameters().Count(), kMaxAnsiParameters);
  EXPECT_EQ(parser.Parameters()[kMaxAnsiParameters - 1], 0);
  parser.Advance(performer, "m");
  EXPECT_EQ(performer.trace.substr(0, 10), "csi 1;0;0;");
  EXPECT_EQ(performer.trace.substr(performer.trace.size() - 4), ";0 m");
}

}  // namespace
