// The PC's I/O ports and interrupts, emulated: inb/outb dispatch to device
// models (UARTs at 3F8h, 2F8h, 3E8h, 2E8h; the 8259 at 20h/21h; the CGA
// status and mode ports 3DAh/3D8h). Interrupt handlers are installed into the
// vector table; a device's interrupt runs its handler on the program's
// thread, never while interrupts are disabled.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

// COM1-COM4 as the PC's adapters are jumpered: base address and IRQ.
struct ComPortAddress {
  uint16_t base;
  int irq;
};
inline constexpr std::array<ComPortAddress, 4> kComPorts = {{{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}}};

uint8_t inb(uint16_t port);
void outb(uint16_t port, uint8_t value);
// A string of bytes to a UART's data register in one access, as far as its
// holding register takes them without waiting (the line status test a
// driver makes before each byte, done inside). Returns how many were taken;
// 0 from any port that is not a UART's data register.
size_t outsb(uint16_t port, const uint8_t* bytes, size_t count);

using InterruptHandler = void (*)();
InterruptHandler GetIntVec(uint8_t vector);
void SetIntVec(uint8_t vector, InterruptHandler handler);

void DisableInterrupts();  // cli
void EnableInterrupts();   // sti

// While interrupts are enabled and no handler runs, and the 8259 would
// deliver that IRQ next, runs its handler with interrupts disabled; a COM
// port calls it once it has moved its line's bytes into the UART. True
// when a handler ran.
bool RunPendingInterrupts(int irq);

// On every pass of a wait the halted CPU takes the interrupts the devices
// have raised, as a PC's CPU takes them at once.
void RegisterInterruptsWithWait();

// Every COM port takes what its line holds now (as far as the UART and its
// handler make room) and sends what waits for the line: what a wait's pass
// does, for a program about to end that must not lose a caller's keys.
void TakeLinesInput();

}  // namespace platform
