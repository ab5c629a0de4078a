// The area menu drawn from view.lst and the caller's choice taken from it.
#include "door/area_menu.h"

#include <array>
#include <string>
#include <string_view>

#include "door/area_list.h"
#include "door/request_session.h"
#include "door/screen_pieces.h"
#include "doorlib/input.h"
#include "doorlib/output.h"
#include "platform/dos/doserror.h"
#include "platform/host/doorlog.h"
#include "platform/pc/video.h"

namespace {

using platform::PcColour;

constexpr int16_t kFrameColumn = 20;
constexpr int16_t kFrameTopRow = 4;
constexpr int16_t kNumberColumn = 26;
constexpr int16_t kRightSideColumn = 60;
constexpr PcColour kFrameColour = PcColour::kLightMagenta;
constexpr PcColour kAreaColour = PcColour::kYellow;

const std::string kFrameTop = "\xC9" + std::string(39, '\xCD') + "\xBB";
const std::string kFrameBottom = "\xC8" + std::string(39, '\xCD') + "\xBC";

constexpr std::array<ColouredPiece, 5> kChoicePrompt{{{"<", PcColour::kLightCyan},
                                                      {"Q", PcColour::kLightGreen},
                                                      {">", PcColour::kLightCyan},
                                                      {"UIT", PcColour::kLightMagenta},
                                                      {", OR ENTER CHOICE: ", PcColour::kLightCyan}}};

void OpenAreaList(platform::TextFile& list) { platform::CheckIo(list.Reset(kAreaListName), kAreaListName); }

void DrawAreaRow(int16_t number, const std::string& menu_label) {
  const auto row = static_cast<int16_t>(kFrameTopRow + number);
  DoorSetColor(kFrameColour, PcColour::kBlack);
  WriteAt(kFrameColumn, row, "\xBA ");
  DoorSetColor(kAreaColour, PcColour::kBlack);
  DoorGotoXY(kNumberColumn, row);
  DoorWriteNum(number);
  DoorWrite("...");
  DoorWrite(menu_label);
  DoorSetColor(kFrameColour, PcColour::kBlack);
  WriteAt(kRightSideColumn, row, "\xBA");
}

void DrawChoicePrompt() {
  DoorGotoXY(25, 22);
  WritePieces(kChoicePrompt);
  DoorSetColor(kAreaColour, PcColour::kBlack);
}

// The digit's area number when it names a listed area, else 0.
int AreaNumberOfKey(uint8_t key) {
  if (key < '1' || key > '9') return 0;
  const int number = key - '0';
  return number <= RequestSession().AreaCount ? number : 0;
}

constexpr int16_t kNoticeRow = 20;
constexpr int16_t kEmptyListRow = 7;
constexpr PcColour kNoticeColour = PcColour::kLightRed;

int16_t CentredColumn(std::string_view text) {
  return static_cast<int16_t>(1 + (platform::kScreenColumns - static_cast<int>(text.size())) / 2);
}

// A line short of its commas names no listing: the log then says which area
// of the list it was, so the sysop knows what to mend.
std::string ListingNameForLog(const AreaLine& area, int number) {
  std::string where = std::string(kAreaListName) + ", area " + std::to_string(number);
  if (area.listing_name.empty()) return where + ": no listing file named";
  return where + ": " + area.listing_name;
}

// A board mistake (a listing missing or unreadable) is the sysop's to mend:
// the caller is told the area cannot be shown and chooses again, and the
// cause goes to DOOR_LOG, so no caller is thrown out for it.
void SayAreaCannotBeShown(int number, const AreaLine& area, int error) {
  platform::DoorLogFailure("area " + std::to_string(number) + " cannot be shown: " + ListingNameForLog(area, number) +
                           ": " + std::string(platform::DosErrorText(error)));
  DoorGotoXY(1, kNoticeRow);
  DoorWrite(std::string(platform::kScreenColumns - 1, ' '));
  DoorSetColor(kNoticeColour, PcColour::kBlack);
  // Appended, not concatenated: GCC 12 at -O3 for a 32-bit ARM takes "..." +
  // std::to_string() for an overlapping copy (-Wrestrict).
  std::string notice = "Sorry, area ";
  notice.append(std::to_string(number)).append(" cannot be shown now. Please choose another.");
  WriteAt(CentredColumn(notice), kNoticeRow, notice);
}

// An empty frame alone tells nobody anything: both screens say why, and
// DOOR_LOG keeps it for the sysop.
void SayAreaListEmpty() {
  platform::DoorLogFailure(std::string(kAreaListName) + " is empty: the area menu shows no areas");
  DoorSetColor(kNoticeColour, PcColour::kBlack);
  const std::string notice = "No areas are listed: " + std::string(kAreaListName) + " is empty.";
  WriteAt(CentredColumn(notice), kEmptyListRow, notice);
}

bool TakeArea(platform::TextFile& list, int number) {
  AreaLine area;
  for (int n = 1; n <= number; ++n) {
    if (!ReadAreaLine(list, area)) break;  // the list shrank since the menu was drawn
  }
  const int error = RequestSession().ListingFile.Reset(area.listing_name);
  if (error != platform::kDosOk) {
    SayAreaCannotBeShown(number, area, error);
    return false;
  }
  RequestSession().AreaLabel = area.log_label;
  return true;
}

}  // namespace

void DrawAreaMenu() {
  DoorClrScr();
  DoorSetColor(kAreaColour, PcColour::kBlack);
  platform::TextFile list;
  OpenAreaList(list);
  DoorSetColor(PcColour::kLightCyan, PcColour::kBlack);
  WriteAt(23, 2, "You may order Files from These Areas");
  RequestSession().AreaCount = 0;
  DoorSetColor(kFrameColour, PcColour::kBlack);
  WriteAt(kFrameColumn, kFrameTopRow, kFrameTop);
  // Lines past the ninth are not shown: no key could choose them, and the
  // frame would run into the prompt row. An empty list draws an empty frame.
  AreaLine area;
  while (RequestSession().AreaCount < kMaxAreas) {
    DoorSetColor(kAreaColour, PcColour::kBlack);
    if (!ReadAreaLine(list, area)) break;
    ++RequestSession().AreaCount;
    DrawAreaRow(RequestSession().AreaCount, area.menu_label);
  }
  platform::CheckIo(list.Close(), kAreaListName);
  DoorSetColor(kFrameColour, PcColour::kBlack);
  WriteAt(kFrameColumn, static_cast<int16_t>(kFrameTopRow + 1 + RequestSession().AreaCount), kFrameBottom);
  if (RequestSession().AreaCount == 0) SayAreaListEmpty();
  DoorSetColor(kAreaColour, PcColour::kBlack);
}

AreaChoice ChooseArea() {
  for (;;) {
    platform::TextFile list;
    OpenAreaList(list);
    int number = 0;
    while (number == 0) {
      DrawChoicePrompt();
      RequestSession().ChoiceKey = DoorReadKey();
      if (RequestSession().ChoiceKey == 'Q' || RequestSession().ChoiceKey == 'q') {
        platform::CheckIo(list.Close(), kAreaListName);
        return AreaChoice::kQuit;
      }
      number = AreaNumberOfKey(RequestSession().ChoiceKey);
    }
    const bool taken = TakeArea(list, number);
    platform::CheckIo(list.Close(), kAreaListName);
    if (taken) return AreaChoice::kArea;
  }
}
