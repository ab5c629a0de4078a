// The escape-sequence scanner's steps; the byte classes are a table in the header.
#include "platform/pc/escape_sequence.h"

namespace platform {

namespace {

// 30h-7Eh: what ends a sequence straight after ESC or its intermediate bytes.
constexpr bool EndsEscapeSequence(SequenceByte kind) {
  return kind == SequenceByte::kDigit || kind == SequenceByte::kSeparator || kind == SequenceByte::kParameter ||
         kind == SequenceByte::kFinal;
}

constexpr bool InControlSequence(SequenceByte kind) {
  return kind == SequenceByte::kDigit || kind == SequenceByte::kSeparator || kind == SequenceByte::kParameter ||
         kind == SequenceByte::kIntermediate;
}

}  // namespace

SequenceStep EscapeScanner::Take(uint8_t byte) {
  const SequenceByte kind = SequenceByteOf(byte);
  switch (place_) {
    case Place::kIdle: break;
    case Place::kAfterEscape:
      if (byte == kControlSequenceIntroducer) return Enter(Place::kControlSequence);
      if (IntroducesControlString(byte)) return Enter(Place::kControlString);
      if (kind == SequenceByte::kIntermediate) return Enter(Place::kEscapeIntermediate);
      if (EndsEscapeSequence(kind)) return End();
      break;
    case Place::kEscapeIntermediate:
      if (kind == SequenceByte::kIntermediate) return SequenceStep::kPart;
      if (EndsEscapeSequence(kind)) return End();
      break;
    case Place::kControlSequence:
      if (InControlSequence(kind)) return SequenceStep::kPart;
      if (kind == SequenceByte::kFinal) return End();
      break;
    case Place::kControlString:
      if (kind == SequenceByte::kBell) return End();
      if (kind == SequenceByte::kEscape) return Enter(Place::kStringEscape);
      if (kind == SequenceByte::kHigh || kind == SequenceByte::kOtherControl) break;
      return SequenceStep::kPart;
    case Place::kStringEscape:
      // ESC \ is the terminator; ESC and any other such byte ends the string too.
      if (kind == SequenceByte::kIntermediate || EndsEscapeSequence(kind)) return End();
      break;
  }
  return SequenceStep::kForeign;
}

}  // namespace platform
