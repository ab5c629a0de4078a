// The local ANSI interpreter's parser: tells glyphs from control bytes and
// escape sequences and collects a sequence's parameters, byte by byte and
// across any split of the writes, and hands each thing it found to a
// performer. It keeps only that bookkeeping; what a control or a sequence
// means, and the cursor a sequence saves, belong to the performer.
#pragma once
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/pc/cp437.h"
#include "platform/pc/escape_sequence.h"

// A sequence keeps at most this many characters, ESC and "[" included;
// parameter characters past it are dropped.
inline constexpr std::size_t kEscapeBufferCapacity = 255;
// Every parameter the kept characters can hold has a slot: a digit, then one
// parameter for each ";".
inline constexpr std::size_t kMaxAnsiParameters = kEscapeBufferCapacity - 2;
// A parameter's value stops growing here, so a huge count stays huge.
inline constexpr uint16_t kMaxAnsiParameterValue = 65535;

// The parameters of a control sequence in order; one without digits reads as 0.
class CsiParameters {
 public:
  std::size_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  uint16_t operator[](std::size_t index) const { return values_[index]; }
  bool operator==(const CsiParameters& other) const;

 private:
  friend class AnsiParser;
  std::array<uint16_t, kMaxAnsiParameters> values_{};
  std::size_t count_ = 0;
};

// What the parser finds, in the order of the bytes.
class AnsiPerformer {
 public:
  virtual ~AnsiPerformer() = default;
  // A run of bytes the code page shows as glyphs: no control byte, no ESC.
  virtual void Print(std::string_view glyphs) = 0;
  // A control byte of plain text: a byte of the code page's control table other than ESC.
  virtual void Execute(uint8_t control) = 0;
  // ESC "[", its parameters and the final byte: the first byte that is not a
  // digit or ";", or, straight after "[", any byte but a digit (then there
  // are no parameters). The PC's ANSI driver reads sequences so, narrower
  // than a terminal's grammar (platform/pc/escape_sequence.h), and the sysop's
  // screen shows what that driver would.
  virtual void CsiDispatch(const CsiParameters& parameters, uint8_t final_byte) = 0;
  // ESC and the byte after it, when that is not "[". An ESC there also
  // begins the next sequence.
  virtual void EscDispatch(uint8_t byte) = 0;
};

enum class AnsiParserState : uint8_t {
  kText,           // glyphs and controls
  kEscape,         // after ESC
  kCsiEntry,       // after ESC "["
  kCsiParameters,  // after ESC "[" and a digit: digits and ";" until the final byte
};

// A performer derived from AnsiPerformer: one marked final is called
// directly, so the interface costs nothing on the window's path.
template <typename Performer>
concept AnsiPerformerType = std::derived_from<Performer, AnsiPerformer>;

class AnsiParser {
 public:
  template <AnsiPerformerType Performer>
  void Advance(Performer& performer, std::string_view bytes);

  AnsiParserState State() const { return state_; }
  // Characters of the sequence kept so far, ESC first (0 in plain text).
  std::size_t EscapeLength() const { return escape_length_; }
  // Those collected so far; the last is the one being collected.
  const CsiParameters& Parameters() const { return parameters_; }

 private:
  using BytePointer = const uint8_t*;
  template <AnsiPerformerType Performer>
  BytePointer AdvanceText(Performer& performer, BytePointer next, BytePointer end);
  template <AnsiPerformerType Performer>
  void AdvanceEscape(Performer& performer, uint8_t byte);
  template <AnsiPerformerType Performer>
  void AdvanceCsiEntry(Performer& performer, uint8_t byte);
  template <AnsiPerformerType Performer>
  BytePointer CollectParameters(Performer& performer, BytePointer next, BytePointer end);
  void EndSequence() {
    state_ = AnsiParserState::kText;
    escape_length_ = 0;
  }

  AnsiParserState state_ = AnsiParserState::kText;
  std::size_t escape_length_ = 0;
  CsiParameters parameters_;
};

// ------------------------------------------------------------ the parser's steps

namespace ansi_parser_detail {

using platform::IsParameterDigit;
using platform::kControlSequenceIntroducer;
using platform::kParameterSeparator;

constexpr bool IsGlyph(uint8_t byte) { return platform::kCp437Controls[byte] == platform::Cp437Control::kGlyph; }
constexpr bool IsEscape(uint8_t byte) { return platform::kCp437Controls[byte] == platform::Cp437Control::kEscape; }

// The value with one more decimal digit, held at the maximum once it gets there.
constexpr unsigned SaturatingAppend(unsigned value, uint8_t digit) {
  const unsigned grown = value * 10u + (digit - '0');
  return grown > kMaxAnsiParameterValue ? kMaxAnsiParameterValue : grown;
}

}  // namespace ansi_parser_detail

template <AnsiPerformerType Performer>
void AnsiParser::Advance(Performer& performer, std::string_view bytes) {
  BytePointer next = reinterpret_cast<BytePointer>(bytes.data());
  const BytePointer end = next + bytes.size();
  while (next != end) {
    switch (state_) {
      case AnsiParserState::kText: next = AdvanceText(performer, next, end); break;
      case AnsiParserState::kEscape: AdvanceEscape(performer, *next++); break;
      case AnsiParserState::kCsiEntry: AdvanceCsiEntry(performer, *next++); break;
      case AnsiParserState::kCsiParameters: next = CollectParameters(performer, next, end); break;
    }
  }
}

// A run of glyphs in one call, or one control byte, or the ESC that starts a sequence.
template <AnsiPerformerType Performer>
AnsiParser::BytePointer AnsiParser::AdvanceText(Performer& performer, BytePointer next, BytePointer end) {
  using namespace ansi_parser_detail;
  if (IsGlyph(*next)) {
    BytePointer run_end = next + 1;
    while (run_end != end && IsGlyph(*run_end)) ++run_end;
    performer.Print(std::string_view(reinterpret_cast<const char*>(next), static_cast<std::size_t>(run_end - next)));
    return run_end;
  }
  if (IsEscape(*next)) {
    state_ = AnsiParserState::kEscape;
    escape_length_ = 1;
  } else {
    performer.Execute(*next);
  }
  return next + 1;
}

template <AnsiPerformerType Performer>
void AnsiParser::AdvanceEscape(Performer& performer, uint8_t byte) {
  using namespace ansi_parser_detail;
  if (byte == kControlSequenceIntroducer) {
    state_ = AnsiParserState::kCsiEntry;
    escape_length_ = 2;
    return;
  }
  if (!IsEscape(byte)) EndSequence();  // an ESC stays: it begins a sequence of its own
  performer.EscDispatch(byte);
}

template <AnsiPerformerType Performer>
void AnsiParser::AdvanceCsiEntry(Performer& performer, uint8_t byte) {
  using namespace ansi_parser_detail;
  if (IsParameterDigit(byte)) {
    state_ = AnsiParserState::kCsiParameters;
    escape_length_ = 3;
    parameters_.values_[0] = static_cast<uint16_t>(byte - '0');
    parameters_.count_ = 1;
    return;
  }
  parameters_.count_ = 0;
  EndSequence();
  performer.CsiDispatch(parameters_, byte);
}

// Digits and ";" up to the final byte, which ends the sequence, or to the
// end of the bytes, where the sequence waits for the next write.
template <AnsiPerformerType Performer>
AnsiParser::BytePointer AnsiParser::CollectParameters(Performer& performer, BytePointer next, BytePointer end) {
  using namespace ansi_parser_detail;
  std::size_t length = escape_length_;
  std::size_t count = parameters_.count_;
  unsigned value = parameters_.values_[count - 1];
  for (; next != end; ++next) {
    const uint8_t byte = *next;
    if (IsParameterDigit(byte)) {
      if (length == kEscapeBufferCapacity) continue;  // past the capacity: dropped
      ++length;
      value = SaturatingAppend(value, byte);
    } else if (byte == kParameterSeparator) {
      if (length == kEscapeBufferCapacity) continue;
      ++length;
      // Cannot overflow: each ";" takes one of the kept characters.
      parameters_.values_[count - 1] = static_cast<uint16_t>(value);
      ++count;
      value = 0;
    } else {
      break;
    }
  }
  parameters_.values_[count - 1] = static_cast<uint16_t>(value);
  parameters_.count_ = count;
  escape_length_ = length;
  if (next == end) return next;
  EndSequence();
  performer.CsiDispatch(parameters_, *next);
  return next + 1;
}
