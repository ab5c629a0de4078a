// The PC's text colours as ANSI knows them. A PC colour number orders its
// bits blue-green-red, an ANSI one red-green-blue: swapping bits 0 and 2 turns
// either into the other, so one table serves both ways.
#pragma once
#include <array>
#include <cstdint>

namespace platform {

// ANSI colour numbers of the PC colours 0-7 (black, blue, green, cyan, red,
// magenta, brown, light grey); also the PC colours of the ANSI colours 0-7.
inline constexpr std::array<int, 8> kPcToAnsiColor = {0, 4, 2, 6, 1, 5, 3, 7};

// Light grey on black: the screen's colour at start and end, and what
// ESC[0m gives back.
inline constexpr uint8_t kLightGreyOnBlack = 0x07;

}  // namespace platform
