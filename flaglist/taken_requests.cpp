// Taking the log out into flagged.tak under the doors' lock, putting it back after a failed run, and
// picking up what a run that died left there.
#include "flaglist/taken_requests.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "flaglist/log_files.h"
#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/program.h"
#include "platform/dos/replacefile.h"
#include "platform/pc/bound_state.h"
#include "platform/pc/video.h"

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr char kTakenMark = static_cast<char>(platform::kCtrlZ);
// Nothing was done and the log is as it was, as when there is no keyboard.
constexpr int kAnotherRunExitCode = 1;

std::string Preamble() {
  const std::string rule(kPreambleRuleLength, '-');
  return "\r\n" + std::string(kPreambleTitle) + "\r\n\r\n" + rule + "\r\n\r\n";
}

bool EndsWithMark(const platform::HeldFile& file) {
  uint64_t size = 0;
  std::string last;
  return file.Size(size) == platform::kDosOk && size > 0 && file.ReadAt(size - 1, 1, last) == platform::kDosOk &&
         last == std::string_view(&kTakenMark, 1);
}

// A trailing run of Ctrl-Z reads as the end of the file; with more added
// after it, it would read as text.
int CutTrailingMarks(platform::HeldFile& file) {
  uint64_t size = 0;
  if (const int error = file.Size(size); error != platform::kDosOk) return error;
  uint64_t end = size;
  std::string block;
  while (end > 0) {
    const uint64_t start = end > kBlockBytes ? end - kBlockBytes : 0;
    if (const int error = file.ReadAt(start, end - start, block); error != platform::kDosOk) return error;
    const std::size_t text = block.find_last_not_of(kTakenMark);
    if (text != std::string::npos) {
      end = start + text + 1;
      break;
    }
    end = start;
  }
  return end == size ? platform::kDosOk : file.CutTo(end);
}

// What failed in a copy, and in which file.
struct CopyFailure {
  int error = platform::kDosOk;
  std::string_view file;
};

// Adds the log's bytes from offset on to the file.
CopyFailure CopyLog(uint64_t offset, platform::HeldFile& to) {
  platform::RecordFile log;
  if (const int error = log.Reset(kRequestLogName, 1, platform::SymbolicLink::kRefuse); error != platform::kDosOk)
    return {error, kRequestLogName};
  std::string block(kBlockBytes, '\0');
  uint64_t at = 0;
  for (;;) {
    std::size_t got = 0;
    if (const int error = log.BlockRead(block.data(), kBlockBytes, got); error != platform::kDosOk)
      return {error, kRequestLogName};
    if (got == 0) break;
    const uint64_t skip = offset > at ? std::min<uint64_t>(offset - at, got) : 0;
    at += got;
    if (skip == got) continue;
    const std::string_view bytes(block.data() + skip, got - skip);
    if (const int error = to.Append(bytes); error != platform::kDosOk) return {error, kTakenLogName};
  }
  return {log.Close(), kRequestLogName};
}

// Whether the log's first bytes are exactly the file's: then the log still
// holds all the file holds.
bool LogBeginsWith(const platform::HeldFile& file, uint64_t size) {
  platform::RecordFile log;
  if (log.Reset(kRequestLogName, 1, platform::SymbolicLink::kRefuse) != platform::kDosOk) return false;
  std::string ours, theirs(kBlockBytes, '\0');
  for (uint64_t at = 0; at < size;) {
    const std::size_t length = size - at > kBlockBytes ? kBlockBytes : static_cast<std::size_t>(size - at);
    std::size_t got = 0;
    if (file.ReadAt(at, length, ours) != platform::kDosOk || ours.size() != length) return false;
    if (log.BlockRead(theirs.data(), length, got) != platform::kDosOk || got != length) return false;
    if (std::string_view(theirs.data(), got) != ours) return false;
    at += length;
  }
  return true;
}

// How many of the log's first bytes are the preamble a run wrote: all of
// it, or the whole log when a run ended while writing it, or none.
uint64_t PreambleLength() {
  const std::string preamble = Preamble();
  platform::RecordFile log;
  std::string start(preamble.size(), '\0');
  std::size_t got = 0;
  if (log.Reset(kRequestLogName, 1, platform::SymbolicLink::kRefuse) != platform::kDosOk ||
      log.BlockRead(start.data(), start.size(), got) != platform::kDosOk)
    return 0;
  start.resize(got);
  return preamble.starts_with(start) ? got : 0;
}

// The log emptied in place, so the file's owner and mode stay, then the
// given bytes: a DOS error number.
template <typename WriteBody>
int RewriteLog(WriteBody write_body) {
  platform::TextFile fresh;
  if (const int error = fresh.Rewrite(kRequestLogName, platform::SymbolicLink::kRefuse); error != platform::kDosOk)
    return error;
  int error = write_body(fresh);
  if (error == platform::kDosOk) error = fresh.Flush();
  const int closed = fresh.Close();
  return error != platform::kDosOk ? error : closed;
}

}  // namespace

TakenRequests::TakenRequests() {
  platform::BindState(this, "flaglist: a second run's hold on the log while one lives\n");
  platform::InstallExitHandler(EndOfProgram);
}

TakenRequests::~TakenRequests() {
  platform::RemoveExitHandler(EndOfProgram);
  platform::BindState<TakenRequests>(nullptr, "");
}

void TakenRequests::ClaimTheRun() {
  const int error = file_.Claim(kTakenLogName, platform::kUmaskFileMode);
  if (error == platform::kDosLockViolation) {
    platform::WriteTextLn("Another flaglist is running here (it holds " + std::string(kTakenLogName) +
                          "): the log is left to it; run flaglist again once it has ended.");
    platform::ProgramExit(kAnotherRunExitCode);
  }
  platform::CheckIoNoFollow(error, kTakenLogName);
  stage_ = Stage::kClaimed;
}

void TakenRequests::Take() {
  platform::CheckIoNoFollow(log_lock_.Reset(kRequestLogName, platform::SymbolicLink::kRefuse), kRequestLogName);
  platform::CheckIo(log_lock_.Lock(), kRequestLogName);
  DropCopyTheLogStillHolds();
  platform::CheckIo(CutTrailingMarks(file_), kTakenLogName);
  platform::CheckIo(file_.Size(size_before_take_), kTakenLogName);
  stage_ = Stage::kCopying;
  const CopyFailure copy = CopyLog(0, file_);
  platform::CheckIo(copy.error, copy.file);
  platform::CheckIo(file_.Sync(), kTakenLogName);
  stage_ = Stage::kTaken;
  const std::string preamble = Preamble();
  platform::CheckIoNoFollow(RewriteLog([&](platform::TextFile& log) { return log.Write(preamble); }), kRequestLogName);
  platform::CheckIo(log_lock_.Unlock(), kRequestLogName);
  platform::CheckIo(log_lock_.Close(), kRequestLogName);
  // After the lock and not waited onto the disk: a run that dies before the
  // mark is there leaves what the next run also recognises, a log that no
  // longer begins with the taken bytes.
  platform::CheckIo(file_.Append(std::string_view(&kTakenMark, 1)), kTakenLogName);
}

// A run that died after copying the log but before starting it afresh left
// a copy the log still holds, and doors may have appended to it since.
void TakenRequests::DropCopyTheLogStillHolds() {
  uint64_t size = 0;
  platform::CheckIo(file_.Size(size), kTakenLogName);
  if (size == 0 || EndsWithMark(file_) || !LogBeginsWith(file_, size)) return;
  platform::CheckIo(file_.CutTo(0), kTakenLogName);
}

void TakenRequests::Release() {
  stage_ = Stage::kReleased;
  platform::CheckIo(file_.Remove(), kTakenLogName);
}

void TakenRequests::EndOfProgram() {
  if (TakenRequests* run = platform::BoundStateIfMade<TakenRequests>(); run != nullptr) run->OnEnd();
}

// Every end of the program before Release. Nothing here may end the program
// again: a failure leaves flagged.tak for the next run to take.
void TakenRequests::OnEnd() {
  if (!file_.IsOpen()) return;
  switch (stage_) {
    case Stage::kClaimed: break;
    case Stage::kCopying:
      // The log was not touched: what this run added to flagged.tak goes.
      if (file_.CutTo(size_before_take_) == platform::kDosOk && size_before_take_ > 0) {
        file_.Append(std::string_view(&kTakenMark, 1));
        file_.Sync();
      }
      break;
    case Stage::kTaken: PutBack(); break;
    case Stage::kReleased: return;
  }
  if (log_lock_.IsOpen()) log_lock_.Close();
  uint64_t size = 0;
  if (file_.Size(size) == platform::kDosOk && size == 0) {
    file_.Remove();
  } else {
    file_.Close();
  }
}

// The log becomes what was taken followed by what the doors appended since
// the fresh preamble. The two go to flagged.tak and the disk first, so the
// log may be emptied: should anything fail on the way, flagged.tak holds
// every request for the next run.
void TakenRequests::PutBack() {
  if (!log_lock_.IsOpen()) {
    if (log_lock_.Reset(kRequestLogName, platform::SymbolicLink::kRefuse) != platform::kDosOk) return;
    if (log_lock_.Lock() != platform::kDosOk) return;
  }
  if (CutTrailingMarks(file_) != platform::kDosOk) return;
  if (CopyLog(PreambleLength(), file_).error != platform::kDosOk || file_.Sync() != platform::kDosOk) return;
  uint64_t size = 0;
  if (file_.Size(size) != platform::kDosOk) return;
  const int error = RewriteLog([&](platform::TextFile& log) {
    std::string block;
    for (uint64_t at = 0; at < size; at += block.size()) {
      if (const int read = file_.ReadAt(at, kBlockBytes, block); read != platform::kDosOk) return read;
      if (block.empty()) return static_cast<int>(platform::kDosReadPastEnd);
      if (const int written = log.Write(block); written != platform::kDosOk) return written;
    }
    return static_cast<int>(platform::kDosOk);
  });
  if (error == platform::kDosOk) file_.CutTo(0);
}
