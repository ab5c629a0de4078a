// Playing the farewell art back and writing the door's and the board's names over it.
#include "farewell/farewell_screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "doorlib/output.h"
#include "doorlib/session.h"
#include "farewell/farewell_art.h"
#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"

namespace {

constexpr uint32_t kHoldMs = 2000;

void CheckArtIo(int error) { platform::CheckIoNoFollow(error, kFarewellArtName); }

// Nodes of one board share the art file: when another node's caller has left
// first and deleted it, or a link has been planted in its place (never
// followed), it is written afresh rather than ending this caller's session
// with an error. It is opened once, so a deletion during the playback does
// not cut it short.
void OpenArt(platform::RecordFile& art) {
  const int error = art.Reset(kFarewellArtName, 1, platform::SymbolicLink::kRefuse);
  if (error == platform::kDosOk) return;
  if (error != platform::kDosFileNotFound && !platform::DosNameIsSymbolicLink(kFarewellArtName)) CheckArtIo(error);
  WriteFarewellArt();
  CheckArtIo(art.Reset(kFarewellArtName, 1, platform::SymbolicLink::kRefuse));
}

// Every byte goes out on its own through DoorWrite: the local screen draws it
// through the ANSI interpreter, a remote caller receives the file unchanged.
// The last record may be short, and reading it then fails with "read past
// end" instead of dropping its bytes unseen.
void PlayArtFile() {
  platform::RecordFile art;
  OpenArt(art);
  uint32_t length = 0;
  CheckArtIo(art.FileSize(length));
  const auto records = static_cast<uint32_t>((length + kFarewellRecordBytes - 1) / kFarewellRecordBytes);
  std::array<char, kFarewellRecordBytes> record{};
  for (uint32_t k = 0; k < records; ++k) {
    CheckArtIo(art.Seek(k * kFarewellRecordBytes));
    std::size_t got = 0;
    CheckArtIo(art.BlockRead(record.data(), kFarewellRecordBytes, got));
    if (got < kFarewellRecordBytes) CheckArtIo(platform::kDosReadPastEnd);
    for (char byte : record) DoorWrite(std::string_view(&byte, 1));
  }
  CheckArtIo(art.Close());
}

void WriteCentred(int16_t row, int foreground, const std::string& text) {
  DoorGotoXY(FarewellOverlayColumn(text.size()), row);
  DoorSetColor(foreground, 0);
  DoorWrite(text);
}

}  // namespace

// Centred on column 40. A board name longer than 78 characters would give a
// column left of 1, which goes out as a broken cursor sequence: keep it on screen.
int16_t FarewellOverlayColumn(std::size_t length) {
  const auto column = 40 - static_cast<int>(std::min<std::size_t>(length, 255) / 2);
  return static_cast<int16_t>(std::max(column, 1));
}

void ShowFarewell() {
  PlayArtFile();
  WriteCentred(4, 10, DoorSession().DoorName);
  WriteCentred(12, 14, DoorSession().BbsName);
  platform::DelayMs(kHoldMs);
}
