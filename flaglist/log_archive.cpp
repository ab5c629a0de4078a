#include "flaglist/log_archive.h"

#include <string>
#include <string_view>

#include "flaglist/disk_sync.h"
#include "flaglist/log_files.h"
#include "platform/dosfile.h"

namespace {

void CloseChecked(platform::TextFile& file, std::string_view name) { platform::CheckIo(file.Close(), name); }

// Each line of the log, cut to 255 bytes, followed by CR LF; at least one line.
void WriteArchive(RequestLogLines log) {
  platform::TextFile archive;
  platform::CheckIo(archive.Rewrite(kRequestArchiveName), kRequestArchiveName);
  do {
    platform::CheckIo(archive.WriteLn(log.Next()), kRequestArchiveName);
  } while (!log.AtEnd());
  platform::CheckIo(archive.Flush(), kRequestArchiveName);
  CloseChecked(archive, kRequestArchiveName);
  SyncCurrentDirectory();
}

void WriteFreshLog() {
  platform::TextFile fresh;
  platform::CheckIo(fresh.Rewrite(kRequestLogName), kRequestLogName);
  const std::string rule(kPreambleRuleLength, '-');
  for (std::string_view line : {std::string_view{}, kPreambleTitle, std::string_view{}, std::string_view(rule),
                                std::string_view{}}) {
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
  WriteArchive(ReadRequestLog(kRequestLogName));
  WriteFreshLog();
  platform::CheckIo(lock_holder.Unlock(), kRequestLogName);
  CloseChecked(lock_holder, kRequestLogName);
}
