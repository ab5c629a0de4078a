// The area menu drawn from view.lst and the caller's choice taken from it.
#include "door/area_menu.h"

#include <array>
#include <string>

#include "door/area_list.h"
#include "door/request_session.h"
#include "door/screen_pieces.h"
#include "doorlib/input.h"
#include "doorlib/output.h"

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

// A line short of its commas names no listing: the message then says which
// area of the list it was, so the sysop knows what to mend.
std::string ListingNameForMessage(const AreaLine& area, int number) {
  if (!area.listing_name.empty()) return area.listing_name;
  return std::string(kAreaListName) + ", area " + std::to_string(number) + ": no listing file named";
}

void TakeArea(platform::TextFile& list, int number) {
  AreaLine area;
  for (int n = 1; n <= number; ++n) {
    if (!ReadAreaLine(list, area)) break;  // the list shrank since the menu was drawn
  }
  RequestSession().AreaLabel = area.log_label;
  platform::CheckIo(RequestSession().ListingFile.Reset(area.listing_name), ListingNameForMessage(area, number));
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
  DoorSetColor(kAreaColour, PcColour::kBlack);
}

AreaChoice ChooseArea() {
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
  TakeArea(list, number);
  platform::CheckIo(list.Close(), kAreaListName);
  return AreaChoice::kArea;
}
