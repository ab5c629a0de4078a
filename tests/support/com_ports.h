// The COM ports' controls that only tests (and the serial benchmark) use,
// reaching the ports through the Machine's I/O bus state.
#pragma once
#include <cstddef>
#include <memory>
#include <utility>

#include "platform/pc/com_port.h"
#include "platform/pc/line_backend.h"
#include "platform/pc/machine_state.h"
#include "platform/pc/portio_state.h"

namespace test_support {

// Gives COM1-COM4 a line of the test's own (in place of DOOR_COMn); a null
// line takes the port's line away, and the port opens its configured line
// again at first use.
inline void AttachComLine(int com, std::shared_ptr<platform::LineBackend> line) {
  if (com < 1 || com > 4) return;
  platform::ComPort& port = *platform::MachineState<platform::PortIoState>().com[static_cast<std::size_t>(com - 1)];
  if (line) {
    port.Attach(std::move(line));
  } else {
    port.Reset();
  }
}

// What a pass of the program's wait does for the COM ports, and nothing
// else: each moves what its line holds into its UART and on to the receive
// handler, and hands its line what the program sent.
inline void ServiceComPorts() {
  for (auto& port : platform::MachineState<platform::PortIoState>().com) port->Service();
}

}  // namespace test_support
