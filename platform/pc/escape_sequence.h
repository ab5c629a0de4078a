// The grammar of escape sequences, in one place: what each byte is to a
// sequence (a table, as terminals' parsers keep one), and a scanner that
// follows a sequence byte by byte to its end as a terminal reads it. Every
// reader of sequences in the door (the local interpreter, a line's charset
// layer, the key decoder, the request entry and the charset probe) takes its
// bytes' classes from here, so they agree where a sequence ends; what a reader
// does with a byte that cannot belong to a sequence is its own.
#pragma once
#include <array>
#include <cstdint>

namespace platform {

inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kBel = 0x07;
inline constexpr uint8_t kControlSequenceIntroducer = '[';  // ESC [ starts a control sequence
inline constexpr uint8_t kParameterSeparator = ';';
inline constexpr uint8_t kStringTerminator = '\\';  // ESC \ ends a control string

// What a byte is to an escape sequence.
enum class SequenceByte : uint8_t {
  kDigit,          // 0-9: a parameter's digits
  kSeparator,      // ;
  kParameter,      // : < = > ?, the other parameter bytes
  kIntermediate,   // 20h-2Fh
  kFinal,          // 40h-7Eh: ends a control sequence, or an escape sequence after ESC
  kEscape,         // ESC
  kBell,           // BEL: also ends a control string
  kStringControl,  // BS, HT, LF, FF, CR: may stand inside a control string.
                   // Not VT: code page 437 draws it (a glyph), so it never reaches a terminal raw
  kOtherControl,   // the rest of 00h-1Fh, and DEL
  kHigh,           // 80h-FFh: never part of a sequence
};

inline constexpr std::array<SequenceByte, 256> kSequenceBytes = [] {
  std::array<SequenceByte, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    SequenceByte& kind = table[static_cast<std::size_t>(byte)];
    if (byte >= '0' && byte <= '9') {
      kind = SequenceByte::kDigit;
    } else if (byte == kParameterSeparator) {
      kind = SequenceByte::kSeparator;
    } else if (byte >= 0x3A && byte <= 0x3F) {
      kind = SequenceByte::kParameter;
    } else if (byte >= 0x20 && byte <= 0x2F) {
      kind = SequenceByte::kIntermediate;
    } else if (byte >= 0x40 && byte <= 0x7E) {
      kind = SequenceByte::kFinal;
    } else if (byte == kEsc) {
      kind = SequenceByte::kEscape;
    } else if (byte == kBel) {
      kind = SequenceByte::kBell;
    } else if (byte >= 0x08 && byte <= 0x0D && byte != 0x0B) {
      kind = SequenceByte::kStringControl;
    } else if (byte >= 0x80) {
      kind = SequenceByte::kHigh;
    } else {
      kind = SequenceByte::kOtherControl;
    }
  }
  return table;
}();

constexpr SequenceByte SequenceByteOf(uint8_t byte) { return kSequenceBytes[byte]; }
constexpr bool IsParameterDigit(uint8_t byte) { return SequenceByteOf(byte) == SequenceByte::kDigit; }

// ESC and one of these begins a control string (OSC, DCS, SOS, PM, APC),
// which runs to ESC \ or, as terminals also take it, to BEL.
constexpr bool IntroducesControlString(uint8_t byte) {
  return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_';
}

// What a byte did to the sequence being scanned.
enum class SequenceStep : uint8_t {
  kPart,     // it belongs to the sequence, which goes on
  kEnd,      // it ends the sequence (a final byte, a string's terminator)
  kForeign,  // it cannot belong here; the sequence is as it was before it
};

// Follows one sequence from the byte after its ESC.
class EscapeScanner {
 public:
  enum class Place : uint8_t {
    kIdle,                // no sequence
    kAfterEscape,         // ESC seen
    kEscapeIntermediate,  // ESC and intermediate bytes: a final byte ends it
    kControlSequence,     // ESC [ and its parameter and intermediate bytes
    kControlString,       // ESC ] (and the other introducers) and the string
    kStringEscape,        // an ESC inside a control string
  };

  void Start() { place_ = Place::kAfterEscape; }
  void Stop() { place_ = Place::kIdle; }
  bool Scanning() const { return place_ != Place::kIdle; }
  Place Where() const { return place_; }
  // The next byte of the sequence; a byte that ends it leaves the scanner idle.
  SequenceStep Take(uint8_t byte);

 private:
  SequenceStep Enter(Place place) {
    place_ = place;
    return SequenceStep::kPart;
  }
  SequenceStep End() {
    place_ = Place::kIdle;
    return SequenceStep::kEnd;
  }

  Place place_ = Place::kIdle;
};

}  // namespace platform
