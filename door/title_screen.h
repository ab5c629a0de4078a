// The title screen: title block, a box with the built-in description or the
// sysop's heading.txt, and the blinking key line. Returns after a key.
#pragma once
#include <string>
#include <string_view>

inline constexpr std::string_view kHeadingFileName = "heading.txt";

void ShowTitle();

// Line 7 of the configuration file the command line names; empty when the
// file has fewer lines.
std::string ReadConfigLine7();

// Configuration line 7 switches heading.txt on when it reads exactly y, Y, YES or yes.
bool HeadingSwitchOn(std::string_view line7);
