// Writing the farewell picture's art file at start-up.
#include "farewell/farewell_art.h"

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "farewell/farewell_state.h"
#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"
#include "platform/dos/dosnames.h"
#include "platform/dos/replacefile.h"

namespace {

// One token of the drawing: an escape sequence (ESC and the text after it),
// literal text, or a run of one byte.
struct ArtToken {
  std::string_view text;
  uint8_t run_byte = 0;
  uint8_t run_length = 0;
  bool escape = false;
};

constexpr ArtToken Esc(std::string_view after_esc) { return {after_esc, 0, 0, true}; }
constexpr ArtToken Text(std::string_view text) { return {text, 0, 0, false}; }
constexpr ArtToken Light(uint8_t n) { return {{}, 0xB0, n, false}; }  // ░
constexpr ArtToken Dark(uint8_t n) { return {{}, 0xB2, n, false}; }   // ▓
constexpr ArtToken Blanks(uint8_t n) { return {{}, ' ', n, false}; }

using Piece = std::vector<ArtToken>;

// Each piece but the last ends in ESC[40m ESC[A: the cursor-up and the CR LF
// after it bring the cursor to column 1 of the row the piece ended on.
const std::vector<Piece>& ArtPieces() {
  // clang-format off
  static const std::vector<Piece> pieces{
      {Esc("[40m"), Esc("[2J"), Esc("[2;1H"), Esc("[3;1H"), Esc("[7C"), Esc("[0;1;36;45m"),
       Light(35), Esc("[40m"), Esc("[A")},
      {Esc("[42C"), Esc("[45m"), Light(31), Esc("[4;1H"), Esc("[7C"), Light(1), Esc("[33;44m"),
       Light(2), Esc("[61C"), Light(1), Esc("[40m"), Esc("[A")},
      {Esc("[72C"), Esc("[36;45m"), Light(1), Esc("[5;1H"), Esc("[7C"), Light(1),
       Esc("[33;44m"), Light(3), Esc("[59C"), Light(2), Esc("[36;45m"), Light(1), Esc("[6;1H"),
       Esc("[7C"), Light(1), Esc("[33;44m"), Light(1), Esc("[40m"), Esc("[A")},
      {Esc("[9C"), Esc("[44m"), Light(3), Esc("[19C"), Esc("[40m"), Text("Another Great Door!"),
       Esc("[19C"), Esc("[44m"), Light(3), Esc("[36;45m"), Light(1), Esc("[7;1H"), Esc("[40m"),
       Esc("[A")},
      {Esc("[45m"), Esc("[7C"), Light(1), Esc("[33;44m"), Light(5), Esc("[25C"), Esc("[40m"),
       Text("by"), Esc("[28C"), Esc("[44m"), Light(4), Esc("[36;45m"), Light(1), Esc("[8;1H"),
       Esc("[7C"), Light(1), Esc("[40m"), Esc("[A")},
      {Esc("[8C"), Esc("[33;44m"), Light(6), Esc("[19C"), Esc("[40m"), Text("Quennebrakkel"),
       Esc("[21C"), Esc("[44m"), Light(5), Esc("[36;45m"), Light(1), Esc("[9;1H"), Esc("[40m"),
       Esc("[A")},
      {Esc("[45m"), Esc("[7C"), Light(1), Esc("[33;44m"), Light(7), Esc("[51C"), Light(6),
       Esc("[36;45m"), Light(1), Esc("[10;1H"), Esc("[7C"), Light(1), Esc("[33;44m"), Light(7),
       Esc("[40m"), Esc("[A")},
      {Esc("[15C"), Esc("[44m"), Light(1), Esc("[13C"), Esc("[31;40m"),
       Text("Now Returning You to:"), Esc("[15C"), Esc("[33;44m"), Light(7), Esc("[40m"),
       Esc("[A")},
      {Esc("[72C"), Esc("[36;45m"), Light(1), Esc("[11;1H"), Esc("[7C"), Light(1),
       Esc("[33;44m"), Light(9), Esc("[47C"), Light(8), Esc("[36;45m"), Light(1), Esc("[12;1H"),
       Esc("[40m"), Esc("[A")},
      {Esc("[45m"), Esc("[7C"), Light(1), Esc("[33;44m"), Light(10), Esc("[45C"), Light(9),
       Esc("[36;45m"), Light(1), Esc("[13;1H"), Esc("[7C"), Light(1), Esc("[33;44m"), Light(1),
       Esc("[40m"), Esc("[A")},
      {Esc("[9C"), Esc("[44m"), Light(63), Esc("[40m"), Esc("[A")},
      {Esc("[72C"), Esc("[36;45m"), Light(1), Esc("[14;1H"), Esc("[7C"), Light(1),
       Esc("[33;44m"), Dark(38), Esc("[40m"), Esc("[A")},
      {Esc("[46C"), Esc("[44m"), Dark(26), Esc("[36;45m"), Light(1), Esc("[15;1H"), Esc("[7C"),
       Light(1), Esc("[33;44m"), Dark(7), Esc("[40m"), Esc("[A")},
      {Esc("[15C"), Esc("[44m"), Dark(3), Esc("[44C"), Dark(10), Esc("[36;45m"), Light(1),
       Esc("[16;1H"), Esc("[7C"), Light(1), Esc("[33;44m"), Dark(7), Blanks(3), Esc("[44C"),
       Esc("[40m"), Esc("[A")},
      {Esc("[62C"), Esc("[44m"), Blanks(3), Dark(7), Esc("[36;45m"), Light(1), Esc("[17;1H"),
       Esc("[7C"), Light(1), Esc("[33;44m"), Dark(5), Blanks(5), Esc("[44C"), Blanks(5), Dark(3),
       Esc("[40m"), Esc("[A")},
      {Esc("[70C"), Esc("[44m"), Dark(2), Esc("[36;45m"), Light(1), Esc("[18;1H"), Esc("[7C"),
       Light(1), Esc("[33;44m"), Dark(10), Blanks(21), Esc("[40m"), Esc("[A")},
      {Esc("[39C"), Esc("[44m"), Blanks(23), Dark(10), Esc("[36;45m"), Light(1), Esc("[19;1H"),
       Esc("[7C"), Light(9), Esc("[40m"), Esc("[A")},
      {Esc("[16C"), Esc("[45m"), Light(57), Esc("[40m"), Esc("[A")},
      {Esc("[45m"), Esc("[20;1H"), Esc("[21;1H"), Esc("[22;1H"), Esc("[23;1H"), Esc("[24;1H"),
       Esc("[25;1H"), Esc("[0m"), Esc("[255D")},
  };
  // clang-format on
  return pieces;
}

void AppendToken(std::string& out, const ArtToken& token) {
  if (token.escape) out.push_back('\x1B');
  out += token.text;
  out.append(token.run_length, static_cast<char>(token.run_byte));
}

}  // namespace

std::string FarewellArtPiece(int number) {
  std::string piece;
  for (const ArtToken& token : ArtPieces().at(static_cast<std::size_t>(number - 1))) {
    AppendToken(piece, token);
  }
  return piece;
}

std::string FarewellArtBytes() {
  std::string art;
  for (int number = 1; number <= kFarewellArtPieces; ++number) {
    art += FarewellArtPiece(number);
    if (number < kFarewellArtPieces) art += "\r\n";
  }
  return art;
}

// Nodes of one board share the door's directory and so the name of the art
// file: it is written beside the old one under a scratch name of its own and
// renamed over it, and a link planted at either name is never written
// through (one at mybye.tmp is replaced, its target left alone). The session
// keeps its own file open from here to its removal and plays that back, so
// another node's session that puts its art at the name or removes it in
// between changes nothing for this one. It is private to the door's user
// (0600). The art is scratch that every session writes afresh, so it is not
// synced to the disk: a power cut that loses it loses nothing the next
// session would not write again, and the start-up does not wait for the
// disk twice.
void WriteFarewellArt() {
  platform::ReplacementFile art;
  int error = art.Create(kFarewellArtName, platform::kPrivateFileMode, platform::LinkAtName::kReplace);
  if (error == platform::kDosAccessDenied && !platform::DosDirectoryWritable(".")) {
    platform::CheckIo(error, "the door directory " + platform::CurrentDirectory() +
                                 " must be writable (the farewell art " + std::string(kFarewellArtName) +
                                 " is written there)");
  }
  if (error == platform::kDosOk) error = art.Write(FarewellArtBytes());
  if (error == platform::kDosOk) {
    error = art.CommitKeepingOpen(Farewell().Art, 1, platform::Durability::kInCacheOnly);
  }
  platform::CheckIo(error, kFarewellArtName);
}

// Another node's art at the name, or a link planted there, is left alone:
// that node removes its own.
int DeleteOwnFarewellArt(std::string_view dos_name) {
  platform::RecordFile& art = Farewell().Art;
  int error = platform::kDosOk;
  if (art.IsAt(dos_name)) {
    error = platform::DosDelete(dos_name);
    if (error == platform::kDosFileNotFound) error = platform::kDosOk;  // taken away a moment ago
  }
  if (art.IsOpen()) art.Close();
  return error;
}

void RemoveFarewellArt() { DeleteOwnFarewellArt(kFarewellArtName); }
