#include "doorlib/output.h"

#include "doorlib/ansilocal.h"
#include "doorlib/serial.h"
#include "doorlib/session.h"
#include "doorlib/statusline.h"
#include "doorlib/textwindow.h"
#include "platform/pc/pc_colours.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kFormFeed[] = "\x0C";

// The ANSI colour digit of bits 0-2 of a PC attribute (foreground, or background shifted down).
char AnsiDigit(int pc_colour) { return static_cast<char>('0' + platform::kPcToAnsiColor[pc_colour & 0x07]); }

uint8_t AttributeOf(int foreground, int background) { return static_cast<uint8_t>(background * 16 + foreground); }

}  // namespace

std::string AnsiColorString(uint8_t attribute) {
  std::string sequence = "\x1b[0";
  if (attribute & 0x80) sequence += ";5";
  if (attribute & 0x08) sequence += ";1";
  sequence += ";3";
  sequence += AnsiDigit(attribute);
  sequence += ";4";
  sequence += AnsiDigit(attribute >> 4);
  sequence += 'm';
  return sequence;
}

void PortWrite(std::string_view text) { PortSendString(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }

void LocalSetColor(int foreground, int background) { LocalWrite(AnsiColorString(AttributeOf(foreground, background))); }

void DoorWrite(std::string_view text) {
  LocalWrite(text);
  if (Remote()) PortWrite(text);
}

void DoorWriteLn(std::string_view text) {
  DoorWrite(text);
  // The colour after the text, which the text itself may have set.
  const uint8_t attribute = LocalTextWindow().TextAttr();
  DoorSetColor(7, 0);  // light grey on black
  LocalWrite(kLineEnd);
  if (Remote()) PortWrite(kLineEnd);
  DoorSetColor(attribute % 16, attribute / 16);
}

void DoorWriteNum(int16_t number) { DoorWrite(std::to_string(number)); }

void DoorSetColor(int foreground, int background) {
  if (!DoorSession.AnsiEnabled) return;
  LocalSetColor(foreground, background);
  if (Remote()) PortWrite(AnsiColorString(AttributeOf(foreground, background)));
}

int DoorGetFore() { return LocalTextWindow().TextAttr() & 0x0F; }

int DoorGetBack() { return LocalTextWindow().TextAttr() >> 4; }

void DoorGotoXY(int16_t column, int16_t row) {
  if (!DoorSession.AnsiEnabled) return;
  DoorWrite("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void DoorClrScr() {
  DoorWrite(DoorSession.AnsiEnabled ? std::string_view("\x1b[2J") : std::string_view(kFormFeed));
  DoorStatusLine(false);
}
