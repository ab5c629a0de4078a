// The farewell screen: the art file played back record by record through the
// door's output, with the door's title and the board's name written over it.
#pragma once
#include <cstdint>
#include <string_view>

// Plays mybye.tmp back, writes the overlay and holds the picture for 2000 ms.
// Deleting the file is the caller's step.
void ShowFarewell();

// The column that centres a text of this length on column 40 (never left of column 1).
int16_t FarewellOverlayColumn(std::size_t length);
