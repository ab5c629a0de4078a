// Reading view.lst's lines into an area's menu label, log label and listing name.
#include "door/area_list.h"

#include <cstdint>

namespace {

void CheckListIo(int error) { platform::CheckIo(error, kAreaListName); }

// A field never reads past its line end, so a line short of its commas gives
// empty later fields instead of swallowing the next line (or, at the end of
// the list, reading forever). Bytes past 255 are read and dropped.
std::string ReadField(platform::TextFile& list, bool keep_comma) {
  std::string field;
  while (!list.Eoln()) {
    uint8_t byte = 0;
    CheckListIo(list.ReadChar(byte));
    if (byte == ',' && !keep_comma) break;
    if (field.size() < platform::kMaxTextLine) field.push_back(static_cast<char>(byte));
    if (byte == ',') break;
  }
  return field;
}

// Empty lines (a trailing line end, a blank line between areas) name no area
// and are passed over; the menu and the choice both skip them, so their
// numbers agree.
void SkipEmptyLines(platform::TextFile& list) {
  while (!list.Eof() && list.Eoln()) CheckListIo(list.SkipLn());
}

}  // namespace

bool ReadAreaLine(platform::TextFile& list, AreaLine& area) {
  area = AreaLine{};
  SkipEmptyLines(list);
  if (list.Eof()) return false;
  area.menu_label = ReadField(list, false);
  area.log_label = ReadField(list, true);
  CheckListIo(list.ReadLn(area.listing_name));
  return true;
}
