// The I/O bus's state: the CPU's interrupt flag and vector table, the 8259
// and the four COM ports, owned by platform::Machine.
#pragma once
#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/pc/com_port.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/portio.h"

namespace platform {

struct Cpu {
  std::mutex mutex;
  std::condition_variable changed;
  bool interrupts_enabled = true;
  bool in_handler = false;
  std::array<InterruptHandler, 256> vectors{};
};

// The CPU is declared before the ports, so the ports' I/O threads stop before it goes.
struct PortIoState {
  PortIoState();  // as the BIOS leaves them: no line opened yet, every IRQ masked by its default handler
  Cpu cpu;
  Pic8259 pic;
  std::array<std::unique_ptr<ComPort>, 4> com;
};

// At the Machine's end, while every module can still be reached: each port
// gives up its line, its I/O thread stopped.
void DetachComPorts();

}  // namespace platform
