// Archiving the request log to flagged.bak and starting a fresh log, losing no request.
#include "flaglist/log_archive.h"

#include <string>
#include <string_view>

#include "flaglist/log_files.h"
#include "flaglist/taken_requests.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/replacefile.h"

namespace {

constexpr std::size_t kPieceBytes = 16 * 1024;

constexpr std::string_view kLineEnd = "\r\n";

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

}  // namespace

void ArchiveTakenRequests() { WriteArchive(RequestLogReader(kTakenLogName)); }

void ArchiveAndRestartLog() {
  TakenRequests taken;
  taken.ClaimTheRun();
  taken.Take();
  ArchiveTakenRequests();
  taken.Release();
}
