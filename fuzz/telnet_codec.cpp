// The telnet layer: any split of the client's bytes decodes as the whole,
// the door's own bytes survive encoding and decoding, and two ends that
// answer each other always fall quiet.
#include "fuzz_support.h"
#include "platform/line/telnet.h"

using platform::TelnetCodec;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);

  TelnetCodec whole, pieces;
  std::string whole_data, whole_replies, piece_data, piece_replies;
  whole.Decode(in, whole_data, whole_replies);
  for (size_t at = 0; at < size;) {
    const size_t length = 1 + data[at] % 7;
    pieces.Decode(in.substr(at, length), piece_data, piece_replies);
    at += length;
  }
  FUZZ_CHECK(piece_data == whole_data);
  FUZZ_CHECK(piece_replies == whole_replies);

  // Text without CR (which Enter handling folds) comes back as it went.
  std::string text(in);
  std::erase(text, '\r');
  std::string encoded, decoded, replies;
  TelnetCodec::Encode(text, encoded);
  TelnetCodec receiver;
  receiver.Decode(encoded, decoded, replies);
  FUZZ_CHECK(decoded == text);
  FUZZ_CHECK(replies.empty());

  // The input as a client's negotiation against the door, each end answering the other.
  TelnetCodec door, client;
  std::string to_client = door.Start();
  std::string to_door = client.Start() + std::string(in);
  std::string ignored;
  int rounds = 0;
  while (!to_client.empty() || !to_door.empty()) {
    std::string client_replies, door_replies;
    client.Decode(to_client, ignored, client_replies);
    door.Decode(to_door, ignored, door_replies);
    client.AnswersSent();
    door.AnswersSent();
    to_client.swap(door_replies);
    to_door.swap(client_replies);
    FUZZ_CHECK(++rounds < 20000);
  }
  return 0;
}
