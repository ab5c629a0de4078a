// A text cell's attribute byte on the PC: the foreground colour in bits 0-3
// (bit 3 its intensity), the background colour in bits 4-6 and blink in
// bit 7. A PC colour number orders its bits blue-green-red, an ANSI one
// red-green-blue: swapping bits 0 and 2 turns either into the other.
#pragma once
#include <array>
#include <cstdint>

namespace platform {

enum class PcColour : uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

inline constexpr uint8_t kColourBits = 0x07;      // blue, green, red: of either half once shifted down
inline constexpr uint8_t kIntensityBit = 0x08;    // foreground colours 8-15
inline constexpr uint8_t kForegroundBits = 0x0F;  // the colour with its intensity
inline constexpr uint8_t kBackgroundBits = 0x70;
inline constexpr uint8_t kBlinkBit = 0x80;
inline constexpr int kBackgroundShift = 4;

// The attribute of a foreground and a background colour number, as the
// colour calls take them: a background of 8-15 sets the blink bit.
constexpr uint8_t MakeAttribute(int foreground, int background) {
  return static_cast<uint8_t>((background << kBackgroundShift) + foreground);
}
constexpr uint8_t MakeAttribute(PcColour foreground, PcColour background) {
  return MakeAttribute(static_cast<int>(foreground), static_cast<int>(background));
}

constexpr int ForegroundOf(uint8_t attribute) { return attribute & kForegroundBits; }
// The upper half: the background colour, with blink as its bit 3.
constexpr int BackgroundOf(uint8_t attribute) { return attribute >> kBackgroundShift; }
constexpr int BackgroundColourOf(uint8_t attribute) { return BackgroundOf(attribute) & kColourBits; }
constexpr bool Blinks(uint8_t attribute) { return (attribute & kBlinkBit) != 0; }

// The attribute with its foreground (intensity included) replaced.
constexpr uint8_t WithForeground(uint8_t attribute, PcColour colour) {
  return static_cast<uint8_t>((attribute & ~kForegroundBits) | static_cast<uint8_t>(colour));
}

// Light grey on black: the screen's colour at start and end, and what
// ESC[0m gives back.
inline constexpr uint8_t kLightGreyOnBlack = MakeAttribute(PcColour::kLightGrey, PcColour::kBlack);

// ANSI colour numbers of the PC colours 0-7 (black, blue, green, cyan, red,
// magenta, brown, light grey); also the PC colours of the ANSI colours 0-7.
inline constexpr std::array<int, 8> kPcToAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace platform
