#include "flaglist/log_archive.h"

#include <string>
#include <string_view>

#include "flaglist/disk_sync.h"
#include "flaglist/log_files.h"
#include "platform/dos/dosfile.h"

namespace {

constexpr std::size_t kPieceBytes = 16 * 1024;

void CloseChecked(platform::TextFile& file, std::string_view name) { platform::CheckIo(file.Close(), name); }

// Each line of the log, whole however long it is, followed by CR LF; at
// least one line.
void WriteArchive(RequestLogReader log) {
  platform::TextFile archive;
  platform::CheckIo(archive.Rewrite(kRequestArchiveName), kRequestArchiveName);
  std::string piece;
  do {
    bool line_ended;
    do {
      line_ended = log.NextPiece(piece, kPieceBytes);
      platform::CheckIo(archive.Write(piece), kRequestArchiveName);
    } while (!line_ended);
    platform::CheckIo(archive.WriteLn(), kRequestArchiveName);
  } while (!log.AtEnd());
  platform::CheckIo(archive.Flush(), kRequestArchiveName);
  CloseChecked(archive, kRequestArchiveName);
  SyncCurrentDirectory();
}

void WriteFreshLog() {
  platform::TextFile fresh;
  platform::CheckIo(fresh.Rewrite(kRequestLogName), kRequestLogName);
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
  platform::CheckIo(lock_holder.Reset(kRequestLogName), kRequestLogName);
  platform::CheckIo(lock_holder.Lock(), kRequestLogName);
  WriteArchive(RequestLogReader(kRequestLogName));
  WriteFreshLog();
  platform::CheckIo(lock_holder.Unlock(), kRequestLogName);
  CloseChecked(lock_holder, kRequestLogName);
}
