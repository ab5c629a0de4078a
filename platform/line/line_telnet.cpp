// The telnet line layer: the codec between the line below and the UART above.
#include "platform/line/line_telnet.h"

#include <algorithm>
#include <string_view>

namespace platform {

TelnetLine::TelnetLine(std::unique_ptr<LineBackend> inner) : LineLayer(std::move(inner)) {
  pending_ = codec_.Start();
  FlushPending();
}

namespace {
// Answers a client has not read yet; beyond this the client is not read
// either, so a flood of requests cannot pile up answers without end.
constexpr size_t kMostUnreadAnswers = 4096;
}  // namespace

int TelnetLine::ReadFd() const { return AnswersBackedUp() ? -1 : inner().ReadFd(); }

bool TelnetLine::AnswersBackedUp() const { return pending_.size() >= kMostUnreadAnswers; }

size_t TelnetLine::Read(uint8_t* bytes, size_t max) {
  // Read no more raw bytes than the UART can take, so nothing decoded is
  // held back while the line is already drained.
  while (decoded_.empty() && !AnswersBackedUp()) {
    uint8_t raw[512];
    const size_t got = inner().Read(raw, std::min(max, sizeof raw));
    if (got == 0) break;
    codec_.Decode(std::string_view(reinterpret_cast<const char*>(raw), got), decoded_, pending_);
    if (!pending_.empty()) FlushPending();
  }
  if (!pending_.empty()) FlushPending();
  return Hand(decoded_, bytes, max);
}

bool TelnetLine::FlushPending() {
  if (PassOn(pending_)) return true;
  codec_.AnswersSent();  // what the client sends now may answer them
  return false;
}

size_t TelnetLine::Write(const uint8_t* bytes, size_t count) {
  if (FlushPending()) return 0;  // the line is still busy with earlier bytes
  TelnetCodec::Encode(std::string_view(reinterpret_cast<const char*>(bytes), count), pending_);
  FlushPending();
  return count;
}

}  // namespace platform
