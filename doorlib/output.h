// Output to both screens: every text is carried out on the local screen by the
// local ANSI interpreter at once; its bytes for the caller are gathered and
// handed to the serial driver together when the program next waits.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/text_attribute.h"

void DoorWrite(std::string_view text);
void DoorWriteLn(std::string_view text = {});
void DoorWriteNum(int16_t number);
void DoorSetColor(int foreground, int background);
void DoorSetColor(platform::PcColour foreground, platform::PcColour background);
// DoorSetColor with the two halves of a text attribute.
void DoorSetAttribute(uint8_t attribute);
int DoorGetFore();
int DoorGetBack();
void DoorGotoXY(int16_t column, int16_t row);
void DoorClrScr();
std::string AnsiColorString(uint8_t attribute);
