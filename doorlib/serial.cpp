// The serial port driver. Until a port is opened every call is the
// "no port open" form: nothing is sent, nothing is read, no carrier.
#include "doorlib/serial.h"

void PortOpen(int16_t) {}
void PortSetLine(int32_t, int16_t, int16_t, int16_t) {}
void PortSetRate(int32_t) {}
void PortSetFormat(int16_t, int16_t, int16_t) {}
void PortSetFifo(int16_t) {}
void PortSend(uint8_t) {}
uint8_t PortRead() { return 255; }
bool PortHasInput() { return false; }
bool CarrierPresent() { return false; }
void PortClose() {}
void ReceiveInterrupt() {}
void ResetSerialDriverForTest() {}
