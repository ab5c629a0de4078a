// Chat mode (F10) and the DOS shell (Alt+D), and the screen save, restore and
// repaint they use.
#pragma once
#include <cstdint>

// Chat reads the sysop's keys through `sysop_key`: `DoorSysopKey`, which
// starts chat on F10, so F6, F7, F9, Home and Alt+D go on working in chat.
void DoorChat(uint8_t (*sysop_key)());
void DoorShell();
void DoorSaveScreen(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint8_t* buffer);
void DoorRestoreScreen(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, const uint8_t* buffer);
void ChatPutChar(uint8_t ch);
void DoorRepaint(const uint8_t* saved_screen);
