// The terminal renderer on any video memory and cursor: what reaches the
// sysop's terminal is escape sequences and UTF-8 text, never a raw control
// byte (C0 or C1) that a log line or a caller put into video memory.
#include <array>
#include <cstring>

#include "fuzz_support.h"
#include "platform/host/terminalrenderer.h"

namespace {

// Skips a CSI sequence (ESC [ parameters final byte) at out[at]; false when it is not one.
bool SkipCsi(const std::string& out, size_t& at) {
  if (at + 1 >= out.size() || out[at + 1] != '[') return false;
  size_t i = at + 2;
  while (i < out.size() && static_cast<uint8_t>(out[i]) >= 0x20 && static_cast<uint8_t>(out[i]) <= 0x3F) ++i;
  if (i >= out.size() || static_cast<uint8_t>(out[i]) < 0x40 || static_cast<uint8_t>(out[i]) > 0x7E) return false;
  at = i + 1;
  return true;
}

// Decodes one UTF-8 character at out[at]; false when the bytes are not UTF-8.
bool NextCodePoint(const std::string& out, size_t& at, uint32_t& code_point) {
  const auto lead = static_cast<uint8_t>(out[at]);
  const int length = lead < 0x80             ? 1
                     : (lead & 0xE0) == 0xC0 ? 2
                     : (lead & 0xF0) == 0xE0 ? 3
                     : (lead & 0xF8) == 0xF0 ? 4
                                             : 0;
  if (length == 0 || at + length > out.size()) return false;
  code_point = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(out[at + i]);
    if ((next & 0xC0) != 0x80) return false;
    code_point = code_point << 6 | (next & 0x3F);
  }
  at += length;
  return true;
}

void CheckNoRawControlBytes(const std::string& out) {
  for (size_t at = 0; at < out.size();) {
    if (out[at] == '\x1b') {
      FUZZ_CHECK(SkipCsi(out, at));
      continue;
    }
    uint32_t code_point = 0;
    FUZZ_CHECK(NextCodePoint(out, at, code_point));
    FUZZ_CHECK(code_point >= 0x20 && !(code_point >= 0x7F && code_point <= 0x9F));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::TerminalRenderer renderer(platform::TerminalCaps::Ansi());
  std::array<uint8_t, platform::kVideoBytes> video{};
  // Successive frames: each piece of the input overwrites video memory from a
  // position the piece names, so renders after the first send changes only.
  size_t at = 0;
  int frames = 0;
  do {
    std::string out;
    if (at + 3 <= size) {
      const size_t offset = (data[at] | data[at + 1] << 8) % platform::kVideoBytes;
      const size_t length = std::min<size_t>(data[at + 2], size - at - 3);
      std::memcpy(video.data() + offset, data + at + 3, std::min(length, video.size() - offset));
      at += 3 + length;
    } else {
      at = size;
    }
    const platform::CursorState cursor{1 + frames % 80, 1 + frames % 25, frames % 2 == 0};
    renderer.Render(video.data(), cursor, out);
    CheckNoRawControlBytes(out);
  } while (at < size && ++frames < 64);
  return 0;
}
