// The PC's I/O bus and interrupt system: inb/outb reach the four UARTs, the
// 8259 and the CGA ports; the vector table and the CPU's interrupt flag are
// here. A handler runs on the interrupting device's I/O thread, never while
// the program has interrupts disabled and never two at once.
#include "platform/pc/portio.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/pc/cga_ports.h"
#include "platform/pc/line_backend.h"
#include "platform/pc/line_pump.h"
#include "platform/pc/pic8259.h"

namespace platform {

namespace {


struct Cpu {
  std::mutex mutex;
  std::condition_variable changed;
  bool interrupts_enabled = true;
  bool in_handler = false;
  std::array<InterruptHandler, 256> vectors{};
};

// Declared before the ports, so the ports' I/O threads stop before it goes.
struct PcMachine {
  Cpu cpu;
  Pic8259 pic;
  std::array<std::unique_ptr<ComPort>, 4> com;
  PcMachine();
};

thread_local bool InInterruptHandler = false;
std::atomic<bool> g_machine_made{false};

void KickAllPorts();

PcMachine& Machine() {
  static PcMachine machine;
  return machine;
}

// The BIOS's handler for a hardware interrupt nobody hooked: it masks the
// interrupt at the 8259, so a device left raising it cannot hold the CPU.
void UnhookedIrqHandler() {
  PcMachine& pc = Machine();
  pc.pic.WriteMask(pc.pic.ReadMask() | pc.pic.InService());
  pc.pic.WriteCommand(kPicEndOfInterrupt);
}

void SetBiosVectors(Cpu& cpu) {
  cpu.vectors.fill(nullptr);
  for (int irq = 0; irq < 8; ++irq) cpu.vectors[Pic8259::kVectorBase + irq] = UnhookedIrqHandler;
}

PcMachine::PcMachine() {
  SetBiosVectors(cpu);
  for (size_t i = 0; i < com.size(); ++i) {
    com[i] = std::make_unique<ComPort>(static_cast<int>(i + 1), pic.Line(kComPorts[i].irq), RunPendingInterrupts);
  }
  pic.SetDeliverableHook(KickAllPorts);
  g_machine_made = true;
}

void KickAllPorts() {
  for (auto& port : Machine().com) {
    if (port->Attached()) port->Kick();
  }
}

ComPort* PortAt(uint16_t address, int& offset) {
  for (size_t i = 0; i < kComPorts.size(); ++i) {
    if (address >= kComPorts[i].base && address < kComPorts[i].base + 8) {
      offset = address - kComPorts[i].base;
      return Machine().com[i].get();
    }
  }
  return nullptr;
}

}  // namespace

uint8_t inb(uint16_t port) {
  int offset = 0;
  if (ComPort* com = PortAt(port, offset)) return com->In(offset);
  if (port == kPicCommandPort) return Machine().pic.ReadCommand();
  if (port == kPicMaskPort) return Machine().pic.ReadMask();
  if (port == kCgaStatusPort) return CgaStatusRead();
  return 0xFF;  // nothing answers: the bus floats high
}

void outb(uint16_t port, uint8_t value) {
  int offset = 0;
  if (ComPort* com = PortAt(port, offset)) {
    com->Out(offset, value);
  } else if (port == kPicCommandPort) {
    Machine().pic.WriteCommand(value);
  } else if (port == kPicMaskPort) {
    Machine().pic.WriteMask(value);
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

void ReleaseHeldComOutput() {
  // A program that never touched a port (flaglist) has no machine to make.
  if (!g_machine_made.load(std::memory_order_acquire)) return;
  for (auto& port : Machine().com) port->ReleaseHeldOutput();
}

InterruptHandler GetIntVec(uint8_t vector) {
  Cpu& cpu = Machine().cpu;
  std::lock_guard lock(cpu.mutex);
  return cpu.vectors[vector];
}

void SetIntVec(uint8_t vector, InterruptHandler handler) {
  Cpu& cpu = Machine().cpu;
  std::lock_guard lock(cpu.mutex);
  cpu.vectors[vector] = handler;
}

void DisableInterrupts() {
  if (InInterruptHandler) return;  // a handler already runs with them disabled
  Cpu& cpu = Machine().cpu;
  std::unique_lock lock(cpu.mutex);
  // On one CPU a handler that has begun ends before the program goes on.
  cpu.changed.wait(lock, [&] { return !cpu.in_handler; });
  cpu.interrupts_enabled = false;
}

void EnableInterrupts() {
  if (InInterruptHandler) return;  // handlers leave them disabled
  Cpu& cpu = Machine().cpu;
  {
    std::lock_guard lock(cpu.mutex);
    cpu.interrupts_enabled = true;
  }
  cpu.changed.notify_all();
}

bool RunPendingInterrupts(int irq) {
  PcMachine& pc = Machine();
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

void AttachComLineForTest(int com, std::shared_ptr<LineBackend> line) {
  if (com >= 1 && com <= 4) Machine().com[static_cast<size_t>(com - 1)]->Attach(std::move(line));
}

bool SettleComPortsForTest(int timeout_ms) {
  PcMachine& pc = Machine();
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // Settled must be seen twice in a row: a port may be between two steps.
  int settled_in_a_row = 0;
  while (std::chrono::steady_clock::now() < give_up) {
    bool settled = !pc.pic.HasDeliverable();
    {
      std::lock_guard lock(pc.cpu.mutex);
      settled = settled && !pc.cpu.in_handler;
    }
    for (auto& port : pc.com) settled = settled && port->Idle();
    settled_in_a_row = settled ? settled_in_a_row + 1 : 0;
    if (settled_in_a_row == 2) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  // Say what is still busy, so a failing test shows where to look.
  std::fprintf(stderr, "ports not settled: interrupt ready %d, in handler %d, request lines %02X, in service %02X,"
               " mask %02X, busy ports:", pc.pic.HasDeliverable(), pc.cpu.in_handler, pc.pic.ReadCommand(),
               pc.pic.InService(), pc.pic.ReadMask());
  for (size_t i = 0; i < pc.com.size(); ++i) {
    if (!pc.com[i]->Idle()) std::fprintf(stderr, " COM%zu", i + 1);
  }
  std::fprintf(stderr, "\n");
  return false;
}

void ResetPortIoForTest() {
  PcMachine& pc = Machine();
  {
    std::lock_guard lock(pc.cpu.mutex);
    pc.cpu.interrupts_enabled = true;
    pc.cpu.in_handler = false;
    SetBiosVectors(pc.cpu);
  }
  pc.cpu.changed.notify_all();
  for (auto& port : pc.com) port->Reset();
  pc.pic.Reset();
  ResetCgaPortsForTest();
}

}  // namespace platform
