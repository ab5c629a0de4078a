// Writing text, colours and cursor moves to the local screen and the caller at once.
#include "doorlib/output.h"

#include "doorlib/ansilocal.h"
#include "doorlib/serial.h"
#include "doorlib/session.h"
#include "doorlib/statusline.h"
#include "doorlib/textwindow.h"
#include "platform/pc/text_attribute.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kFormFeed[] = "\x0C";

// The ANSI colour digit of bits 0-2 of a PC attribute (foreground, or background shifted down).
char AnsiDigit(int pc_colour) {
  return static_cast<char>('0' + platform::kPcToAnsiColour[pc_colour & platform::kColourBits]);
}

void PortWrite(std::string_view text) { PortGather(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }

}  // namespace

std::string AnsiColorString(uint8_t attribute) {
  std::string sequence = "\x1b[0";
  if (platform::Blinks(attribute)) sequence += ";5";
  if (attribute & platform::kIntensityBit) sequence += ";1";
  sequence += ";3";
  sequence += AnsiDigit(attribute);
  sequence += ";4";
  sequence += AnsiDigit(platform::BackgroundOf(attribute));
  sequence += 'm';
  return sequence;
}

void DoorWrite(std::string_view text) {
  LocalWrite(text);
  if (Remote()) PortWrite(text);
}

void DoorWriteLn(std::string_view text) {
  DoorWrite(text);
  // The colour after the text, which the text itself may have set.
  const uint8_t attribute = LocalTextWindow().TextAttr();
  DoorSetAttribute(platform::kLightGreyOnBlack);
  LocalWrite(kLineEnd);
  if (Remote()) PortWrite(kLineEnd);
  DoorSetAttribute(attribute);
}

void DoorWriteNum(int16_t number) { DoorWrite(std::to_string(number)); }

void DoorSetColor(int foreground, int background) {
  if (!DoorSession().AnsiEnabled) return;
  // One sequence for both screens.
  const std::string sequence = AnsiColorString(platform::MakeAttribute(foreground, background));
  LocalWrite(sequence);
  if (Remote()) PortWrite(sequence);
}

void DoorSetColor(platform::PcColour foreground, platform::PcColour background) {
  DoorSetColor(static_cast<int>(foreground), static_cast<int>(background));
}

void DoorSetAttribute(uint8_t attribute) {
  DoorSetColor(platform::ForegroundOf(attribute), platform::BackgroundOf(attribute));
}

int DoorGetFore() { return platform::ForegroundOf(LocalTextWindow().TextAttr()); }

int DoorGetBack() { return platform::BackgroundOf(LocalTextWindow().TextAttr()); }

void DoorGotoXY(int16_t column, int16_t row) {
  if (!DoorSession().AnsiEnabled) return;
  DoorWrite("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void DoorClrScr() {
  DoorWrite(DoorSession().AnsiEnabled ? std::string_view("\x1b[2J") : std::string_view(kFormFeed));
  DoorStatusLine(false);
}
