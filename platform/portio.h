// The PC's I/O ports and interrupts, emulated: inb/outb dispatch to device
// models (UARTs at 3F8h, 2F8h, 3E8h, 2E8h; the 8259 at 20h/21h; the CGA
// status and mode ports 3DAh/3D8h). Interrupt handlers are installed into the
// vector table; a device's interrupt runs its handler on the device's own
// thread, never while interrupts are disabled.
#pragma once
#include <cstdint>

namespace platform {

uint8_t inb(uint16_t port);
void outb(uint16_t port, uint8_t value);

using InterruptHandler = void (*)();
InterruptHandler GetIntVec(uint8_t vector);
void SetIntVec(uint8_t vector, InterruptHandler handler);

void DisableInterrupts();  // cli
void EnableInterrupts();   // sti

}  // namespace platform
