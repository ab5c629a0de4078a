// Key decoding: escape sequences, Alt+letter, Backspace, UTF-8 to CP437.
#include "platform/host/keydecoder.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/pc/cp437.h"
#include "platform/pc/escape_sequence.h"
#include "platform/pc/keyboard.h"

namespace platform {
namespace {

// ESC O and one byte: the keypad's and some terminals' function keys.
constexpr uint8_t kSingleShift3 = 'O';

// PC scan codes of the letter keys, a to z (the Alt form of a letter reads as 0, then these).
constexpr std::array<uint8_t, 26> kLetterScanCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
};

std::optional<uint8_t> AltScanCode(uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return kLetterScanCodes[byte - 'a'];
  if (byte >= 'A' && byte <= 'Z') return kLetterScanCodes[byte - 'A'];
  return std::nullopt;
}

void AppendExtended(std::string& keys, uint8_t scan_code) {
  keys += '\0';
  keys += static_cast<char>(scan_code);
}

// Ordinary bytes: Backspace comes as 127 or 8; a NUL is dropped, since a lone 0
// would read as the start of an extended key.
void AppendPlain(std::string& keys, uint8_t byte) {
  if (byte == 0) return;
  keys += static_cast<char>(byte == 127 ? 8 : byte);
}

std::size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;  // a stray continuation byte or an invalid lead
}

}  // namespace

std::vector<KeySequence> FallbackKeySequences() {
  using namespace scan;
  return {
      {"\x1bOP", kF1},   {"\x1bOQ", kF2},    {"\x1bOR", kF3},    {"\x1bOS", kF4},    {"\x1b[11~", kF1},
      {"\x1b[12~", kF2}, {"\x1b[13~", kF3},  {"\x1b[14~", kF4},  {"\x1b[[A", kF1},   {"\x1b[[B", kF2},
      {"\x1b[[C", kF3},  {"\x1b[[D", kF4},   {"\x1b[[E", kF5},   {"\x1b[15~", kF5},  {"\x1b[17~", kF6},
      {"\x1b[18~", kF7}, {"\x1b[19~", kF8},  {"\x1b[20~", kF9},  {"\x1b[21~", kF10}, {"\x1b[H", kHome},
      {"\x1bOH", kHome}, {"\x1b[1~", kHome}, {"\x1b[7~", kHome}, {"\x1b[F", kEnd},   {"\x1bOF", kEnd},
      {"\x1b[4~", kEnd}, {"\x1b[8~", kEnd},  {"\x1b[5~", kPgUp}, {"\x1b[6~", kPgDn}, {"\x1b[2~", kIns},
      {"\x1b[3~", kDel}, {"\x1b[A", kUp},    {"\x1b[B", kDown},  {"\x1b[C", kRight}, {"\x1b[D", kLeft},
      {"\x1bOA", kUp},   {"\x1bOB", kDown},  {"\x1bOC", kRight}, {"\x1bOD", kLeft},
  };
}

KeyDecoder::KeyDecoder(std::vector<KeySequence> sequences) : sequences_(std::move(sequences)) {}

void KeyDecoder::Feed(std::string_view bytes, uint64_t now_ms, std::string& keys) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  last_byte_ms_ = now_ms;
  Decode(keys, false);
}

void KeyDecoder::Flush(uint64_t now_ms, std::string& keys) {
  if (pending_.empty() || now_ms - last_byte_ms_ < kLoneEscDelayMs) return;
  Decode(keys, true);
}

void KeyDecoder::Decode(std::string& keys, bool decide_now) {
  while (!pending_.empty()) {
    const auto first = static_cast<uint8_t>(pending_[0]);
    Step step = Step::kDecoded;
    if (first == kEsc) {
      step = DecodeEscape(keys, decide_now);
    } else if (first >= 0x80) {
      step = DecodeUtf8(keys, decide_now);
    } else {
      AppendPlain(keys, first);
      Take(1);
    }
    if (step == Step::kNeedMore) return;
  }
}

KeyDecoder::Step KeyDecoder::DecodeEscape(std::string& keys, bool decide_now) {
  const KeySequence* match = nullptr;
  bool could_grow = false;
  for (const KeySequence& seq : sequences_) {
    if (pending_.starts_with(seq.bytes)) {
      if (match == nullptr || seq.bytes.size() > match->bytes.size()) match = &seq;
    } else if (seq.bytes.starts_with(pending_)) {
      could_grow = true;
    }
  }
  if (could_grow && !decide_now) return Step::kNeedMore;
  if (match != nullptr) {
    AppendExtended(keys, match->scan_code);
    Take(match->bytes.size());
    return Step::kDecoded;
  }
  if (pending_.size() == 1) {
    if (!decide_now) return Step::kNeedMore;
    keys += static_cast<char>(kEsc);
    Take(1);
    return Step::kDecoded;
  }
  const auto second = static_cast<uint8_t>(pending_[1]);
  const bool introducer = second == kControlSequenceIntroducer || second == kSingleShift3;
  if (introducer && (pending_.size() > 2 || !decide_now)) return DecodeUnknownSequence(decide_now);
  if (auto alt = AltScanCode(second)) {
    AppendExtended(keys, *alt);
    Take(2);
    return Step::kDecoded;
  }
  // Esc before anything else is a key of its own; what follows is read afresh.
  keys += static_cast<char>(kEsc);
  Take(1);
  return Step::kDecoded;
}

// A sequence the table does not know (Ctrl+arrow, a mouse report...) is dropped
// whole, so none of its bytes reach the program as typed characters.
KeyDecoder::Step KeyDecoder::DecodeUnknownSequence(bool decide_now) {
  std::size_t end = 0;
  if (pending_[1] == kSingleShift3) {
    end = pending_.size() >= 3 ? 3 : 0;
  } else {
    // Bytes that cannot stand in the sequence (a control, say) are dropped with it.
    EscapeScanner sequence;
    sequence.Start();
    for (std::size_t i = 1; i < pending_.size() && i < kMaxSequenceBytes; ++i) {
      if (sequence.Take(static_cast<uint8_t>(pending_[i])) == SequenceStep::kEnd) {
        end = i + 1;
        break;
      }
    }
  }
  if (end == 0) {
    if (!decide_now && pending_.size() < kMaxSequenceBytes) return Step::kNeedMore;
    end = std::min(pending_.size(), kMaxSequenceBytes);  // the same cut however the bytes came
  }
  Take(end);
  return Step::kDecoded;
}

KeyDecoder::Step KeyDecoder::DecodeUtf8(std::string& keys, bool decide_now) {
  const auto lead = static_cast<uint8_t>(pending_[0]);
  const std::size_t length = Utf8Length(lead);
  if (length == 0) {
    Take(1);
    return Step::kDecoded;
  }
  char32_t code_point = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= pending_.size()) {
      if (!decide_now) return Step::kNeedMore;
      Take(pending_.size());  // cut short by the pause: dropped
      return Step::kDecoded;
    }
    const auto b = static_cast<uint8_t>(pending_[i]);
    if ((b & 0xC0) != 0x80) {  // broken: drop the lead, read on from here
      Take(i);
      return Step::kDecoded;
    }
    code_point = (code_point << 6) | (b & 0x3F);
  }
  Take(length);
  if (auto byte = Cp437FromUnicode(code_point)) keys += static_cast<char>(*byte);
  return Step::kDecoded;
}

}  // namespace platform
