// The door's main sequence: start-up order, the caller's loop through the
// area menu and the listings, and the end of the session.
#pragma once
#include <string_view>

inline constexpr std::string_view kDoorTitle = "FILE ORDERING";
// The art file is deleted by the name DOS programs use; names are matched
// without regard to case, so it is the file written as mybye.tmp.
inline constexpr std::string_view kFarewellArtDeleteName = "MYBYE.TMP";

// Ends the program with error 5, naming the directory, when the door
// directory cannot be written (the farewell art goes there).
void RequireWritableDoorDirectory();

// Runs one caller's session; never returns (every end goes through ProgramExit).
[[noreturn]] void RunRequestSession();

// Start-up after DoorStart: art file, door title, ANSI question, request log,
// title screen. Returns ready for the first area menu.
void StartRequestSession();

// The area menu and the listing of the chosen area, once; returns to the menu.
// Q at the menu ends the session here.
void BrowseOneArea();

// Q at the area menu: farewell screen, art file deleted, exit code 0.
[[noreturn]] void EndSession();
