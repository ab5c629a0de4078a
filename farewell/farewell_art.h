// The farewell picture: a framed ANSI drawing kept in the art file mybye.tmp,
// written at start-up and played back when the caller leaves.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::string_view kFarewellArtName = "mybye.tmp";
inline constexpr std::size_t kFarewellRecordBytes = 10;
inline constexpr std::size_t kFarewellArtBytes = 1510;  // 151 records

// The art file's bytes: 19 pieces, each but the last followed by CR LF.
std::string FarewellArtBytes();
// One piece (1-19) without its CR LF.
std::string FarewellArtPiece(int number);
inline constexpr int kFarewellArtPieces = 19;

// Creates mybye.tmp in the current directory, replacing an existing one, and
// keeps it open as this session's art (farewell/farewell_state.h). A door
// directory the door cannot write ends the program with error 5 and a
// message that names the directory.
void WriteFarewellArt();
// Deletes the file at dos_name (mybye.tmp, in any letter case) when it is
// this session's art, and lets the art go; a DOS error number, 0 also when
// the name is gone or holds another session's art.
int DeleteOwnFarewellArt(std::string_view dos_name);
// The same for mybye.tmp with no error; an exit handler, so that no end of
// the program leaves this session's art behind.
void RemoveFarewellArt();
