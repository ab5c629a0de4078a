// Prompts drawn as a row of differently coloured pieces on black.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/pc/text_attribute.h"

struct ColouredPiece {
  std::string_view text;
  platform::PcColour foreground = platform::PcColour::kLightGrey;
};

// Each piece in its colour on black, one after the other from the cursor.
void WritePieces(std::span<const ColouredPiece> pieces);

// Moves to (column, row) and writes the text in the current colour.
void WriteAt(int16_t column, int16_t row, std::string_view text);
