// flaglist on the PC's screen: foreground colours over the background the
// screen had when the program started, whole keystrokes, and log lines drawn
// as the glyphs of their bytes.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/pc/text_attribute.h"

// Sets the text colour's foreground and keeps its background.
void SetForeground(platform::PcColour colour);
void WriteInColour(std::string_view text, platform::PcColour colour);

// Waits for one keystroke, not echoed. An extended key (0 and its scan code)
// is taken whole, so it cannot count as two keys; it returns 0.
uint8_t WaitForKeystroke();

// Writes a line of the log, then a line end. Every byte shows as its glyph:
// a bell, backspace, CR or LF typed into a request cannot ring, overwrite
// what the sysop reads, or move the text.
void ShowLogLine(std::string_view line);
