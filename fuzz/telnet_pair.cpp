// Two of the door's telnet codecs back to back, driven by a script: each
// end makes requests of its own at any moment, and the bytes in flight are
// delivered in pieces of any size, either way, in any order. However the
// requests and deliveries interleave, no more than one answer goes on the
// wire per request, both ends fall quiet once everything is delivered, and
// they then agree on every option with no negotiation left under way.
#include <array>
#include <string>

#include "fuzz_support.h"
#include "platform/line/telnet.h"

namespace {

using platform::TelnetCodec;

// Options the script picks from: ours, the client's, and two nobody takes.
constexpr std::array<uint8_t, 5> kOptions = {TelnetCodec::kBinary, TelnetCodec::kEcho, TelnetCodec::kSga, 24, 31};
constexpr std::array<uint8_t, 4> kCommands = {TelnetCodec::kWill, TelnetCodec::kWont, TelnetCodec::kDo,
                                              TelnetCodec::kDont};

struct End {
  TelnetCodec codec;
  std::string inbox;  // bytes on their way to this end
};

struct Pair {
  End ends[2];
  int requests = 0;
  size_t wire_bytes = 0;

  void Put(int to, const std::string& bytes) {
    wire_bytes += bytes.size();
    ends[to].inbox += bytes;
  }
  void Start() {
    for (int side = 0; side < 2; ++side) Put(1 - side, ends[side].codec.Start());
    requests += 10;  // WILL ECHO, SGA, BINARY; DO SGA, BINARY from each end
  }
  void Request(int side, uint8_t command, uint8_t option) {
    End& end = ends[side];
    ++requests;
    std::string out;
    end.codec.Request(command, option, out);
    Put(1 - side, out);
  }
  void Deliver(int to, size_t count) {
    End& end = ends[to];
    count = std::min(count, end.inbox.size());
    std::string data, replies;
    end.codec.Decode(std::string_view(end.inbox).substr(0, count), data, replies);
    end.inbox.erase(0, count);
    FUZZ_CHECK(data.empty());  // negotiation never reaches the door as data
    Put(1 - to, replies);
    end.codec.AnswersSent();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Pair pair;
  pair.Start();
  for (size_t at = 0; at + 1 < size; at += 2) {
    const uint8_t op = data[at], arg = data[at + 1];
    const int side = op & 1;
    if (op & 2) {
      pair.Request(side, kCommands[(op >> 2) % kCommands.size()], kOptions[arg % kOptions.size()]);
    } else {
      pair.Deliver(side, 1 + arg % 16);
    }
  }
  // Everything still in flight is delivered; a settled pair is quiet.
  for (int rounds = 0; !pair.ends[0].inbox.empty() || !pair.ends[1].inbox.empty(); ++rounds) {
    FUZZ_CHECK(rounds < 4 * pair.requests + 4);
    pair.Deliver(0, pair.ends[0].inbox.size());
    pair.Deliver(1, pair.ends[1].inbox.size());
  }
  FUZZ_CHECK(pair.wire_bytes % 3 == 0);
  FUZZ_CHECK(pair.wire_bytes / 3 <= 2 * static_cast<size_t>(pair.requests));  // a request and at most one answer
  const TelnetCodec& door = pair.ends[0].codec;
  const TelnetCodec& client = pair.ends[1].codec;
  FUZZ_CHECK(door.Settled() && client.Settled());
  for (int option = 0; option < 256; ++option) {
    const auto o = static_cast<uint8_t>(option);
    FUZZ_CHECK(door.OursEnabled(o) == client.TheirsEnabled(o));
    FUZZ_CHECK(door.TheirsEnabled(o) == client.OursEnabled(o));
  }
  return 0;
}
