// Turns the bytes a terminal sends for its keys into PC keys: a character, or
// 0 followed by the PC scan code of an extended key. Key sequences are matched
// by a table and a prefix matcher that can answer "need more bytes"; a lone Esc
// is told from the start of a sequence by a short pause.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/keyboard.h"

namespace platform {

struct KeySequence {
  std::string bytes;  // as the terminal sends it, Esc first
  uint8_t scan_code = 0;
};

// The sequences of the common terminals (xterm, vt100/vt220, rxvt, the Linux
// console), used beside whatever terminfo knows.
std::vector<KeySequence> FallbackKeySequences();

class KeyDecoder {
 public:
  static constexpr uint64_t kLoneEscDelayMs = kKeySequencePauseMs;
  static constexpr std::size_t kMaxSequenceBytes = 32;  // longer unknown sequences are dropped

  explicit KeyDecoder(std::vector<KeySequence> sequences);

  // Decodes bytes read from the terminal at now_ms, appending PC key bytes to keys.
  void Feed(std::string_view bytes, uint64_t now_ms, std::string& keys);
  // Nothing more to read: a pending prefix older than the delay is decided now
  // (a lone Esc becomes key 27).
  void Flush(uint64_t now_ms, std::string& keys);
  bool Pending() const { return !pending_.empty(); }
  // How long until Flush decides a pending prefix (0: now); only while Pending.
  uint64_t MsUntilDecided(uint64_t now_ms) const {
    const uint64_t waited = now_ms - last_byte_ms_;
    return waited >= kLoneEscDelayMs ? 0 : kLoneEscDelayMs - waited;
  }
  void Reset() { pending_.clear(); }

 private:
  enum class Step { kDecoded, kNeedMore };
  void Decode(std::string& keys, bool decide_now);
  Step DecodeEscape(std::string& keys, bool decide_now);
  Step DecodeUnknownSequence(bool decide_now);
  Step DecodeUtf8(std::string& keys, bool decide_now);
  void Take(std::size_t count) { pending_.erase(0, count); }

  std::vector<KeySequence> sequences_;
  std::string pending_;
  uint64_t last_byte_ms_ = 0;
};

}  // namespace platform
