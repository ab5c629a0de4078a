// The PC's text screen: 80 x 25 cells of (character, attribute) in video
// memory at B800h (B000h in text mode 7), the BIOS data area at 0040h, and
// the console text-window facility that draws into video memory.
#pragma once
#include <cstdint>
#include <string_view>

namespace platform {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kVideoBytes = kScreenColumns * kScreenRows * 2;  // 4000
inline constexpr uint16_t kColourTextSegment = 0xB800;
inline constexpr uint16_t kMonoTextSegment = 0xB000;
inline constexpr uint16_t kBiosDataSegment = 0x0040;
// Offsets in the BIOS data area that the screen keeps up to date.
inline constexpr uint16_t kBdaVideoMode = 0x49;
inline constexpr uint16_t kBdaScreenColumns = 0x4A;
inline constexpr uint16_t kBdaCrtcBase = 0x63;
inline constexpr uint16_t kBdaModeControl = 0x65;  // the last value written to the CGA mode port
inline constexpr uint16_t kBdaTickCount = 0x6C;

// Video memory, 4000 bytes: cell (c, r) at (r-1)*160 + (c-1)*2, character then attribute.
uint8_t* VideoMemory();
// A real-mode address: the text segment of the current mode maps onto video
// memory, 0040h onto the BIOS data area (256 bytes, with 0065h the CGA mode
// byte and 006Ch the tick count). Any other address maps onto a scratch page.
uint8_t* RealModePointer(uint16_t segment, uint16_t offset);

uint8_t VideoMode();  // 3 (colour text) or 7 (monochrome text); DOOR_VIDEO=mono starts in 7

// --- the text window (coordinates 1-based; GotoXY/WhereX/WhereY relative to the window)
void Window(int left, int top, int right, int bottom);
void ClrScr();                     // clears the window in the text attribute, cursor to its top left
void ClrEol();                     // clears from the cursor to the window's right edge, cursor stays
void GotoXY(int column, int row);  // ignored when outside the window
int WhereX();
int WhereY();
uint8_t TextAttr();
void SetTextAttr(uint8_t attribute);
// Writes one byte at the cursor: 7 bell, 8 back one column (not past column 1),
// 10 line feed, 13 carriage return, everything else its glyph; wraps past the
// right edge and scrolls the window at its bottom, new rows in the text attribute.
void WriteChar(uint8_t byte);
void WriteText(std::string_view bytes);
// WriteChar for each byte of a run none of which is 7, 8, 10 or 13, done a
// row's stretch at a time.
void WriteGlyphs(std::string_view glyphs);
void WriteTextLn(std::string_view bytes);  // the text, then CR LF
void Bell();

// Cursor shape as the video BIOS keeps it (int 10h functions 03h and 01h):
// start scan line in the high byte, end in the low; 2000h hides the cursor.
inline constexpr uint16_t kCursorShapeHidden = 0x2000;
uint16_t BiosGetCursorShape();
void BiosSetCursorShape(uint16_t shape);

// Snow suppression on CGA: direct screen writes wait for the retrace while on.
bool SnowCheck();
void SetSnowCheck(bool on);

// --- what the local console watches
// Receives every byte WriteChar is given (a bell as 7, whether written or rung
// with Bell) until the whole screen is first cleared: ClrScr with the window
// at 1,1-80,25. Until then the console prints the screen's text as lines.
using ScreenEchoSink = void (*)(uint8_t byte);
void SetScreenEcho(ScreenEchoSink sink);
bool WholeScreenCleared();
uint32_t BellsRung();  // every Bell so far; the console sounds the ones it has not seen
struct ScreenPosition {
  int column = 1, row = 1;
};
ScreenPosition CursorOnScreen();  // screen coordinates, not window ones

}  // namespace platform
