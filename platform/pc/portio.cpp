// The PC's I/O bus and interrupt system: inb/outb reach the four UARTs, the
// 8259 and the CGA ports; the vector table and the CPU's interrupt flag are
// here. A handler runs on the interrupting device's I/O thread (or on the
// program's, while it is halted in its wait), never while the program has
// interrupts disabled and never two at once.
#include "platform/pc/portio.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/pc/cga_ports.h"
#include "platform/pc/com_port.h"
#include "platform/pc/idle.h"
#include "platform/pc/line_backend.h"
#include "platform/pc/machine_state.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/portio_state.h"

namespace platform {

namespace {

// Which CPU context runs this thread: a handler runs with interrupts disabled.
thread_local bool InInterruptHandler = false;

void KickAllPorts();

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

// The program's thread may run a handler: it is in none, and interrupts are on.
bool CpuTakesInterrupts() {
  if (InInterruptHandler) return false;
  Cpu& cpu = State().cpu;
  std::lock_guard lock(cpu.mutex);
  return cpu.interrupts_enabled;
}

void TakeRaisedInterrupts() {
  if (!CpuTakesInterrupts()) return;
  Cpu& cpu = State().cpu;
  {
    std::unique_lock lock(cpu.mutex);
    cpu.changed.wait(lock, [&] { return !cpu.in_handler; });
  }
  for (int irq = 0; irq < 8; ++irq) RunPendingInterrupts(irq);
}

void KickAllPorts() {
  for (auto& port : State().com) {
    if (port->Attached()) port->Kick();
  }
}

}  // namespace

void HandLinesToDevices() { KickAllPorts(); }

namespace {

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
  pic.SetDeliverableHook(KickAllPorts);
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

InterruptHandler GetIntVec(uint8_t vector) {
  Cpu& cpu = State().cpu;
  std::lock_guard lock(cpu.mutex);
  return cpu.vectors[vector];
}

void SetIntVec(uint8_t vector, InterruptHandler handler) {
  Cpu& cpu = State().cpu;
  std::lock_guard lock(cpu.mutex);
  cpu.vectors[vector] = handler;
}

void DisableInterrupts() {
  if (InInterruptHandler) return;  // a handler already runs with them disabled
  Cpu& cpu = State().cpu;
  std::unique_lock lock(cpu.mutex);
  // On one CPU a handler that has begun ends before the program goes on.
  cpu.changed.wait(lock, [&] { return !cpu.in_handler; });
  cpu.interrupts_enabled = false;
}

void EnableInterrupts() {
  if (InInterruptHandler) return;  // handlers leave them disabled
  Cpu& cpu = State().cpu;
  {
    std::lock_guard lock(cpu.mutex);
    cpu.interrupts_enabled = true;
  }
  cpu.changed.notify_all();
}

bool RunPendingInterrupts(int irq) {
  PortIoState& pc = State();
  bool ran = false;
  while (pc.pic.HasDeliverable(irq)) {
    InterruptHandler handler = nullptr;
    {
      std::unique_lock lock(pc.cpu.mutex);
      pc.cpu.changed.wait(lock, [&] { return pc.cpu.interrupts_enabled && !pc.cpu.in_handler; });
      const auto vector = pc.pic.Acknowledge(irq);
      if (!vector) break;
      handler = pc.cpu.vectors[*vector];
      pc.cpu.in_handler = true;
    }
    InInterruptHandler = true;
    if (handler != nullptr) {
      handler();
    } else {
      UnhookedIrqHandler();
    }
    InInterruptHandler = false;
    {
      std::lock_guard lock(pc.cpu.mutex);
      pc.cpu.in_handler = false;
    }
    pc.cpu.changed.notify_all();
    ran = true;
  }
  return ran;
}

void RegisterInterruptsWithWait() {
  EventSource source;
  source.service = [](void*) { TakeRaisedInterrupts(); };
  AddEventSource(source);
}

}  // namespace platform
