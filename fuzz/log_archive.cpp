// flaglist's archive copy: a request log of any bytes and any line lengths
// (the first input byte repeats the rest, so lines run past the reader's
// blocks and pieces) is copied to flagged.bak line for line, each line with
// CR LF, and the log starts afresh. Only a run of Ctrl-Z at the very end is
// the end of the file; everything else, Ctrl-Z included, is kept.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "flaglist/log_archive.h"
#include "flaglist/log_files.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kMostLogBytes = 1 << 20;

// The copy as it must come out: the text up to a final run of Ctrl-Z, cut
// at CR LF, a lone CR or a lone LF, each line ended by CR LF; an empty log
// gives one empty line.
std::string ExpectedArchive(std::string_view log) {
  while (!log.empty() && log.back() == '\x1A') log.remove_suffix(1);
  std::string archive, line;
  bool line_open = true;  // an empty log is one empty line
  for (size_t at = 0; at < log.size(); ++at) {
    const char c = log[at];
    line_open = true;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && at + 1 < log.size() && log[at + 1] == '\n') ++at;
      archive += line + "\r\n";
      line.clear();
      line_open = false;
    } else {
      line += c;
    }
  }
  if (line_open) archive += line + "\r\n";
  return archive;
}

std::string ReadWhole(const char* name) {
  std::string bytes;
  const int fd = open(name, O_RDONLY);
  FUZZ_CHECK(fd >= 0);
  char block[65536];
  for (ssize_t got; (got = read(fd, block, sizeof block)) > 0;) bytes.append(block, static_cast<size_t>(got));
  close(fd);
  return bytes;
}

// The copy syncs what it writes: a directory in memory keeps that cheap.
// Entered once, removed when the run ends.
void EnterMemoryDirectory() {
  static const bool entered = [] {
    static char dir[] = "/dev/shm/door-fuzz-archive-XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
      (void)fuzz::ScratchDir();  // no /dev/shm: the ordinary scratch directory
      return true;
    }
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
    return true;
  }();
  (void)entered;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  EnterMemoryDirectory();
  fuzz::ResetVirtualPc();
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string log;
  for (int copies = 1 + data[0]; copies > 0 && log.size() + text.size() <= kMostLogBytes; --copies) log += text;

  const int fd = open(std::string(kRequestLogName).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(write(fd, log.data(), log.size()) == static_cast<ssize_t>(log.size()));
  close(fd);

  FUZZ_CHECK(fuzz::ExitCodeOf([] { ArchiveAndRestartLog(); }) == -1);
  FUZZ_CHECK(ReadWhole(std::string(kRequestArchiveName).c_str()) == ExpectedArchive(log));
  const std::string fresh = ReadWhole(std::string(kRequestLogName).c_str());
  FUZZ_CHECK(fresh.find(kPreambleTitle) != std::string::npos);
  return 0;
}
