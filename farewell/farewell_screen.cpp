// Playing the farewell art back and writing the door's and the board's names over it.
#include "farewell/farewell_screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "doorlib/output.h"
#include "doorlib/session.h"
#include "farewell/farewell_art.h"
#include "farewell/farewell_state.h"
#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"

namespace {

constexpr uint32_t kHoldMs = 2000;

void CheckArtIo(int error) { platform::CheckIoNoFollow(error, kFarewellArtName); }

// The art this session wrote at start-up. When it wrote none, the file at
// the name is played; when another node's caller has left first and removed
// it, or a link has been planted in its place (never followed), it is
// written afresh and played from the file written, never looked up again by
// its name.
platform::RecordFile& ArtToPlay() {
  platform::RecordFile& art = Farewell().Art;
  if (art.IsOpen()) return art;
  const int error = art.Reset(kFarewellArtName, 1, platform::SymbolicLink::kRefuse);
  if (error == platform::kDosOk) return art;
  if (error != platform::kDosFileNotFound && !platform::DosNameIsSymbolicLink(kFarewellArtName)) CheckArtIo(error);
  WriteFarewellArt();
  return art;
}

// Every byte goes out on its own through DoorWrite: the local screen draws it
// through the ANSI interpreter, a remote caller receives the file unchanged.
// The last record may be short, and reading it then fails with "read past
// end" instead of dropping its bytes unseen. The file stays open until the
// session removes it, so that the removal can tell its own art from another
// node's.
void PlayArtFile() {
  platform::RecordFile& art = ArtToPlay();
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
