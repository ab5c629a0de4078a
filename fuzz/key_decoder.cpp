// The sysop terminal's key decoder: every extended key comes whole (0 and a
// scan code), nothing is left pending once a pause has passed, and feeding
// the bytes in pieces at one moment decodes as feeding them at once.
#include "fuzz_support.h"
#include "platform/host/keydecoder.h"

namespace {

void CheckWholeKeys(const std::string& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '\0') continue;
    FUZZ_CHECK(i + 1 < keys.size());
    ++i;  // the scan code
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const uint64_t now = 1000;
  const uint64_t later = now + 10 * platform::KeyDecoder::kLoneEscDelayMs;

  platform::KeyDecoder whole(platform::FallbackKeySequences());
  std::string whole_keys;
  whole.Feed(in, now, whole_keys);
  whole.Flush(later, whole_keys);
  FUZZ_CHECK(!whole.Pending());
  CheckWholeKeys(whole_keys);

  platform::KeyDecoder pieces(platform::FallbackKeySequences());
  std::string piece_keys;
  for (size_t at = 0; at < size;) {
    const size_t length = 1 + data[at] % 5;
    pieces.Feed(in.substr(at, length), now, piece_keys);
    at += length;
  }
  pieces.Flush(later, piece_keys);
  FUZZ_CHECK(piece_keys == whole_keys);

  // Bytes spread out in time: each pause may decide a lone Esc, but keys stay whole.
  platform::KeyDecoder timed(platform::FallbackKeySequences());
  std::string timed_keys;
  uint64_t clock = now;
  for (size_t at = 0; at < size; ++at) {
    clock += data[at] % 3 == 0 ? platform::KeyDecoder::kLoneEscDelayMs + 1 : 1;
    timed.Flush(clock, timed_keys);
    timed.Feed(in.substr(at, 1), clock, timed_keys);
  }
  timed.Flush(clock + later, timed_keys);
  FUZZ_CHECK(!timed.Pending());
  CheckWholeKeys(timed_keys);
  return 0;
}
