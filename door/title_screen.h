// The title screen: title block, a box with the built-in description or the
// sysop's heading.txt, and the blinking key line. Returns after a key.
#pragma once
#include <string_view>

inline constexpr std::string_view kHeadingFileName = "heading.txt";

void ShowTitle();

// Configuration line 7 switches heading.txt on when it reads exactly y, Y, YES or yes.
bool HeadingSwitchOn(std::string_view line7);
