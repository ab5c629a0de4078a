// The PC's I/O bus and interrupt system: inb/outb reach the four UARTs, the
// 8259 and the CGA ports; the vector table and the CPU's interrupt flag are
// here. The program's thread is the CPU: it takes the interrupts the devices
// have raised on every pass of a wait, when a COM port has moved its line's
// bytes into the UART, and when it enables interrupts again; never while
// they are disabled and never two at once.
#include "platform/pc/portio.h"

#include "platform/pc/cga_ports.h"
#include "platform/pc/com_port.h"
#include "platform/pc/idle.h"
#include "platform/pc/machine_state.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/portio_state.h"

namespace platform {

namespace {

PortIoState& State() { return MachineState<PortIoState>(); }

// The BIOS's handler for a hardware interrupt nobody hooked: it masks the
// interrupt at the 8259, so a device left raising it cannot hold the CPU.
void UnhookedIrqHandler() {
  PortIoState& pc = State();
  pc.pic.WriteMask(pc.pic.ReadMask() | pc.pic.InService());
  pc.pic.WriteCommand(kPicEndOfInterrupt);
}

void SetBiosVectors(Cpu& cpu) {
  cpu.vectors.fill(nullptr);
  for (int irq = 0; irq < 8; ++irq) cpu.vectors[Pic8259::kVectorBase + irq] = UnhookedIrqHandler;
}

bool CpuTakesInterrupts() {
  const Cpu& cpu = State().cpu;
  return cpu.interrupts_enabled && !cpu.in_handler;
}

void TakeRaisedInterrupts() {
  for (int irq = 0; irq < 8 && CpuTakesInterrupts(); ++irq) RunPendingInterrupts(irq);
}

ComPort* PortAt(uint16_t address, int& offset) {
  for (size_t i = 0; i < kComPorts.size(); ++i) {
    if (address >= kComPorts[i].base && address < kComPorts[i].base + 8) {
      offset = address - kComPorts[i].base;
      return State().com[i].get();
    }
  }
  return nullptr;
}

}  // namespace

PortIoState::PortIoState() {
  SetBiosVectors(cpu);
  for (size_t i = 0; i < com.size(); ++i) {
    com[i] = std::make_unique<ComPort>(static_cast<int>(i + 1), pic.Line(kComPorts[i].irq),
                                       ComPort::Cpu{RunPendingInterrupts, CpuTakesInterrupts});
  }
}

void DetachComPorts() {
  for (auto& port : State().com) port->Detach();
}

uint8_t inb(uint16_t port) {
  int offset = 0;
  if (ComPort* com = PortAt(port, offset)) return com->In(offset);
  if (port == kPicCommandPort) return State().pic.ReadCommand();
  if (port == kPicMaskPort) return State().pic.ReadMask();
  if (port == kCgaStatusPort) return CgaStatusRead();
  return 0xFF;  // nothing answers: the bus floats high
}

void outb(uint16_t port, uint8_t value) {
  int offset = 0;
  if (ComPort* com = PortAt(port, offset)) {
    com->Out(offset, value);
  } else if (port == kPicCommandPort) {
    State().pic.WriteCommand(value);
  } else if (port == kPicMaskPort) {
    State().pic.WriteMask(value);
  } else if (port == kCgaModeControlPort) {
    CgaModeControlWrite(value);
  }
}

size_t outsb(uint16_t port, const uint8_t* bytes, size_t count) {
  int offset = 0;
  ComPort* com = PortAt(port, offset);
  if (com == nullptr || offset != 0) return 0;
  return com->OutData(bytes, count);
}

InterruptHandler GetIntVec(uint8_t vector) { return State().cpu.vectors[vector]; }

void SetIntVec(uint8_t vector, InterruptHandler handler) { State().cpu.vectors[vector] = handler; }

void DisableInterrupts() {
  if (State().cpu.in_handler) return;  // a handler already runs with them disabled
  State().cpu.interrupts_enabled = false;
}

void EnableInterrupts() {
  Cpu& cpu = State().cpu;
  if (cpu.in_handler) return;  // handlers leave them disabled
  cpu.interrupts_enabled = true;
  // As on the CPU, what was raised meanwhile is taken right after sti.
  TakeRaisedInterrupts();
}

bool RunPendingInterrupts(int irq) {
  PortIoState& pc = State();
  bool ran = false;
  while (CpuTakesInterrupts() && pc.pic.HasDeliverable(irq)) {
    const auto vector = pc.pic.Acknowledge(irq);
    if (!vector) break;
    const InterruptHandler handler = pc.cpu.vectors[*vector];
    pc.cpu.in_handler = true;
    if (handler != nullptr) {
      handler();
    } else {
      UnhookedIrqHandler();
    }
    pc.cpu.in_handler = false;
    ran = true;
  }
  return ran;
}

void RegisterInterruptsWithWait() {
  EventSource source;
  source.service = [](void*) { TakeRaisedInterrupts(); };
  AddEventSource(source);
}

void TakeLinesInput() {
  for (auto& port : State().com) port->Service(true);
}

}  // namespace platform
