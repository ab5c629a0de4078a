// The 16550 UART's registers and their bits: the serial driver programs them,
// the UART model answers them, the line pump watches them. Offsets are from
// the port's base address.
#pragma once
#include <cstdint>

namespace platform::uart {

// Registers.
inline constexpr uint16_t kData = 0;  // receive / transmit; the divisor's low byte while DLAB is set
inline constexpr uint16_t kIer = 1;   // interrupt enable; the divisor's high byte while DLAB is set
inline constexpr uint16_t kIir = 2;   // interrupt identification when read, FIFO control when written
inline constexpr uint16_t kLcr = 3;
inline constexpr uint16_t kMcr = 4;
inline constexpr uint16_t kLsr = 5;
inline constexpr uint16_t kMsr = 6;
inline constexpr uint16_t kScratch = 7;

// Interrupt enable.
inline constexpr uint8_t kIerReceive = 0x01, kIerThrEmpty = 0x02, kIerLineStatus = 0x04, kIerModem = 0x08;
inline constexpr uint8_t kIerBits = 0x0F;

// Interrupt identification: bit 0 clear while one is pending, its source in bits 3-1.
inline constexpr uint8_t kIirNoInterrupt = 0x01;
inline constexpr uint8_t kIirIdBits = 0x0F;
inline constexpr uint8_t kIirSourceBits = 0x07;  // without the time-out bit
inline constexpr uint8_t kIirModemStatus = 0x00, kIirThrEmpty = 0x02, kIirReceivedData = 0x04, kIirLineStatus = 0x06,
                         kIirCharacterTimeout = 0x0C;
inline constexpr uint8_t kIirFifosEnabled = 0xC0;

// FIFO control: enable, clear the receive FIFO, and the trigger level in bits 7-6.
inline constexpr uint8_t kFcrEnable = 0x01, kFcrClearReceive = 0x02;
inline constexpr int kFcrTriggerShift = 6;
inline constexpr uint8_t kFcrTrigger1 = 0x00, kFcrTrigger4 = 0x40, kFcrTrigger8 = 0x80, kFcrTrigger14 = 0xC0;

// Line control: word length 5-8 in bits 1-0, two stop bits, parity (bits 5-4
// choose odd, even, mark or space), and the divisor latch.
inline constexpr uint8_t kLcrWordLengthBits = 0x03, kLcrTwoStopBits = 0x04, kLcrParityEnable = 0x08;
inline constexpr uint8_t kLcrEvenParity = 0x10;
inline constexpr int kLcrParityShift = 4;
inline constexpr uint8_t kLcrDlab = 0x80;

// Modem control.
inline constexpr uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut1 = 0x04, kMcrOut2 = 0x08, kMcrLoop = 0x10;
inline constexpr uint8_t kMcrBits = 0x1F;

// Line status.
inline constexpr uint8_t kLsrDataReady = 0x01, kLsrOverrun = 0x02, kLsrThrEmpty = 0x20, kLsrTransmitterEmpty = 0x40;

// Modem status: the changes since the last read in bits 3-0, the lines in bits 7-4.
inline constexpr uint8_t kMsrDeltaCts = 0x01, kMsrDeltaDsr = 0x02, kMsrTrailingRing = 0x04, kMsrDeltaCarrier = 0x08;
inline constexpr uint8_t kMsrDeltaBits = 0x0F, kMsrLineBits = 0xF0;
inline constexpr uint8_t kMsrCts = 0x10, kMsrDsr = 0x20, kMsrRing = 0x40, kMsrCarrier = 0x80;

}  // namespace platform::uart
