// The drawing helpers the door's screens share: coloured prompt pieces, text at a place.
#include "door/screen_pieces.h"

#include "doorlib/output.h"

void WritePieces(std::span<const ColouredPiece> pieces) {
  for (const ColouredPiece& piece : pieces) {
    DoorSetColor(piece.foreground, platform::PcColour::kBlack);
    DoorWrite(piece.text);
  }
}

void WriteAt(int16_t column, int16_t row, std::string_view text) {
  DoorGotoXY(column, row);
  DoorWrite(text);
}
