// The text-file reader against a simple model of lines: CR LF, a lone CR or a
// lone LF ends a line, a Ctrl-Z or the end ends the file, a line is cut to
// its first 255 bytes.
#include <vector>

#include "fuzz_support.h"
#include "platform/dos/dosfile.h"

namespace {

std::vector<std::string> ModelLines(std::string_view bytes) {
  const std::string_view text = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    lines.emplace_back(text.substr(at, std::min(end - at, platform::kMaxTextLine)));
    at = end;
    if (at >= text.size()) break;
    const bool cr = text[at] == '\r';
    ++at;
    if (cr && at < text.size() && text[at] == '\n') ++at;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetVirtualPc();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::WriteScratchFile("lines.txt", bytes);
  platform::TextFile file;
  FUZZ_CHECK(file.Reset(path) == 0);
  std::vector<std::string> lines;
  while (!file.Eof()) {
    std::string line;
    FUZZ_CHECK(file.ReadLn(line) == 0);
    lines.push_back(line);
    FUZZ_CHECK(lines.size() <= size);
  }
  FUZZ_CHECK(lines == ModelLines(bytes));
  FUZZ_CHECK(file.Close() == 0);
  return 0;
}
