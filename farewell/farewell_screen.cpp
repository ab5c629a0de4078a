#include "farewell/farewell_screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "doorlib/output.h"
#include "doorlib/session.h"
#include "farewell/farewell_art.h"
#include "platform/dos/dosfile.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"

namespace {

constexpr uint32_t kHoldMs = 2000;

void CheckArtIo(int error) { platform::CheckIo(error, kFarewellArtName); }

// Records to play: the last one may be short, and reading it then fails with
// "read past end" instead of dropping its bytes unseen.
uint32_t ArtRecordCount() {
  platform::RecordFile bytes;
  CheckArtIo(bytes.Reset(kFarewellArtName, 1));
  uint32_t length = 0;
  CheckArtIo(bytes.FileSize(length));
  CheckArtIo(bytes.Close());
  return static_cast<uint32_t>((length + kFarewellRecordBytes - 1) / kFarewellRecordBytes);
}

// Every byte goes out on its own through DoorWrite: the local screen draws it
// through the ANSI interpreter, a remote caller receives the file unchanged.
void PlayArtFile() {
  const uint32_t records = ArtRecordCount();
  platform::RecordFile art;
  CheckArtIo(art.Reset(kFarewellArtName, kFarewellRecordBytes));
  std::array<char, kFarewellRecordBytes> record{};
  for (uint32_t k = 0; k < records; ++k) {
    CheckArtIo(art.Seek(k));
    CheckArtIo(art.Read(record.data()));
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
  WriteCentred(4, 10, DoorSession.DoorName);
  WriteCentred(12, 14, DoorSession.BbsName);
  platform::DelayMs(kHoldMs);
}
