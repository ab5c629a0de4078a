// Archiving the request log to flagged.bak and starting a fresh log, losing no request.
#include "flaglist/log_archive.h"

#include <string>
#include <string_view>

#include "flaglist/log_files.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/replacefile.h"

namespace {

constexpr std::size_t kPieceBytes = 16 * 1024;

constexpr std::string_view kLineEnd = "\r\n";

void CloseChecked(platform::TextFile& file, std::string_view name) { platform::CheckIo(file.Close(), name); }

// Each line of the log, whole however long it is, followed by CR LF; at
// least one line. The archive is the sysop's file like the log: its mode is
// what the umask gives a new file.
void WriteArchive(RequestLogReader log) {
  platform::ReplacementFile archive;
  const auto check = [](int error) { platform::CheckIoNoFollow(error, kRequestArchiveName); };
  check(archive.Create(kRequestArchiveName, platform::kUmaskFileMode));
  std::string piece;
  do {
    bool line_ended;
    do {
      line_ended = log.NextPiece(piece, kPieceBytes);
      check(archive.Write(piece));
    } while (!line_ended);
    check(archive.Write(kLineEnd));
  } while (!log.AtEnd());
  check(archive.Commit());
}

void WriteFreshLog() {
  platform::TextFile fresh;
  platform::CheckIoNoFollow(fresh.Rewrite(kRequestLogName, platform::SymbolicLink::kRefuse), kRequestLogName);
  const std::string rule(kPreambleRuleLength, '-');
  for (std::string_view line :
       {std::string_view{}, kPreambleTitle, std::string_view{}, std::string_view(rule), std::string_view{}}) {
    platform::CheckIo(fresh.WriteLn(line), kRequestLogName);
  }
  platform::CheckIo(fresh.Flush(), kRequestLogName);
  CloseChecked(fresh, kRequestLogName);
}

}  // namespace

void ArchiveAndRestartLog() {
  // This handle only holds the lock; the log is read and rewritten under it.
  platform::TextFile lock_holder;
  platform::CheckIoNoFollow(lock_holder.Reset(kRequestLogName, platform::SymbolicLink::kRefuse), kRequestLogName);
  platform::CheckIo(lock_holder.Lock(), kRequestLogName);
  WriteArchive(RequestLogReader(kRequestLogName));
  WriteFreshLog();
  platform::CheckIo(lock_holder.Unlock(), kRequestLogName);
  CloseChecked(lock_holder, kRequestLogName);
}
