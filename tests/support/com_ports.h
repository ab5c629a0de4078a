// The COM ports' controls that only tests (and the serial benchmark) use,
// reaching the ports through the Machine's I/O bus state.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/pc/com_port.h"
#include "platform/pc/line_backend.h"
#include "platform/pc/machine_state.h"
#include "platform/pc/portio_state.h"

namespace test_support {

// Gives COM1-COM4 a line of the test's own (in place of DOOR_COMn); a null
// line takes the port's line away (its I/O thread stopped), and the port
// opens its configured line again at first use.
inline void AttachComLine(int com, std::shared_ptr<platform::LineBackend> line) {
  if (com < 1 || com > 4) return;
  platform::ComPort& port = *platform::MachineState<platform::PortIoState>().com[static_cast<std::size_t>(com - 1)];
  if (line) {
    port.Attach(std::move(line));
  } else {
    port.Reset();
  }
}

// Waits (at most timeout_ms of real time) until every COM port's I/O thread
// has moved all it can and no interrupt is waiting. False on time-out.
inline bool SettleComPorts(int timeout_ms = 5000) {
  platform::PortIoState& pc = platform::MachineState<platform::PortIoState>();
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
  std::fprintf(stderr,
               "ports not settled: interrupt ready %d, in handler %d, request lines %02X, in service %02X,"
               " mask %02X, busy ports:",
               pc.pic.HasDeliverable(), pc.cpu.in_handler, pc.pic.ReadCommand(), pc.pic.InService(), pc.pic.ReadMask());
  for (std::size_t i = 0; i < pc.com.size(); ++i) {
    if (!pc.com[i]->Idle()) std::fprintf(stderr, " COM%zu", i + 1);
  }
  std::fprintf(stderr, "\n");
  return false;
}

}  // namespace test_support
