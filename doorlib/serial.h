// The serial port driver: COM1-COM4 on the 8250/16550 UART, receive interrupt
// into a 1024-byte ring, CTS and XON/XOFF flow control, send time-out.
#pragma once
#include <cstddef>
#include <cstdint>

void PortOpen(int16_t port);
void PortSetLine(int32_t rate, int16_t data_bits, int16_t parity, int16_t stop_bits);
void PortSetRate(int32_t rate);
void PortSetFormat(int16_t data_bits, int16_t parity, int16_t stop_bits);
void PortSetFifo(int16_t level);
void PortSend(uint8_t byte);
// Output operations send their strings through this: one access for the
// bytes the UART takes at once, PortSend's waits for the rest.
void PortSendString(const uint8_t* bytes, size_t count);
// The caller's bytes of the output operations, gathered and handed to the
// port as one block when the program next waits (every pass of every wait),
// sends on its own, ends, or has gathered 4 KB: a screen written as a few
// hundred texts costs the port one access instead of one for each. Bytes
// gathered while a block is being sent (the session's limits acting in its
// send wait) go straight on, where they went before.
void PortGather(const uint8_t* bytes, size_t count);
// Hands what is gathered to the port now (before the program does something
// long that is no wait, such as running a shell).
void PortSendGathered();
uint8_t PortRead();
bool PortHasInput();
// False also once the line has taken none of the door's bytes and brought
// none from the caller for 183 s while the door waited to send: a caller who
// stopped reading is gone as one who hung up.
bool CarrierPresent();
// True when a byte the line brought is in the receive ring or still in the
// UART for its interrupt to take: a caller who hung up right after typing
// it has not lost it.
bool PortInputArriving();
void PortClose();
void ReceiveInterrupt();
// What the send waits look at on every pass besides the signals (the
// session's time limit; it may end the program). Null: nothing.
using SendWaitWatch = void (*)();
void SetSendWaitWatch(SendWaitWatch watch);
// The program is ending: the bytes it still sends share one budget of half
// a second, and the send waits look at no limit any more.
void PortFinalOutput();
