// The I/O bus's state: the CPU's interrupt flag and vector table, the 8259
// and the four COM ports, owned by platform::Machine. Only the program's
// thread touches any of it.
#pragma once
#include <array>
#include <memory>

#include "platform/pc/com_port.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/portio.h"

namespace platform {

struct Cpu {
  bool interrupts_enabled = true;
  bool in_handler = false;  // a handler runs with interrupts disabled, and never two at once
  std::array<InterruptHandler, 256> vectors{};
};

struct PortIoState {
  PortIoState();  // as the BIOS leaves them: no line opened yet, every IRQ masked by its default handler
  Cpu cpu;
  Pic8259 pic;
  std::array<std::unique_ptr<ComPort>, 4> com;
};

// At the Machine's end, while every module can still be reached: each port
// gives up its line.
void DetachComPorts();

}  // namespace platform
