// The area list view.lst: one line per area, "menu label,log label,listing".
#pragma once
#include <string>
#include <string_view>

#include "platform/dos/dosfile.h"

inline constexpr std::string_view kAreaListName = "view.lst";
inline constexpr int kMaxAreas = 9;  // one digit key per area

struct AreaLine {
  std::string menu_label;    // up to the first comma, the comma dropped
  std::string log_label;     // up to and including the second comma
  std::string listing_name;  // the rest of the line, as it stands
};

// Reads the next area of the list into area and moves past its line.
// Returns false when the list has no further area.
bool ReadAreaLine(platform::TextFile& list, AreaLine& area);
