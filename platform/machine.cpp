#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>

#include "platform/cga_ports_state.h"
#include "platform/clock_state.h"
#include "platform/console_state.h"
#include "platform/doorlog_state.h"
#include "platform/dosnames_state.h"
#include "platform/idle_state.h"
#include "platform/keyboard_state.h"
#include "platform/line_fd_state.h"
#include "platform/line_open_state.h"
#include "platform/machine_state.h"
#include "platform/portio_state.h"
#include "platform/printer.h"
#include "platform/printer_state.h"
#include "platform/program_state.h"
#include "platform/terminfo_state.h"
#include "platform/video_state.h"

namespace platform {

struct MachineParts {
  ProgramState program;
  IdleState idle;
  ClockState clock;
  KeyboardState keyboard;
  VideoState video;
  CgaPortsState cga_ports;
  DosNamesState dos_names;
  PrinterState printer;
  DoorLogState door_log;
  TerminfoState terminfo;
  ConsoleState console;
  LineOpenState line_open;
  LineFdState line_fd;
  PortIoState port_io;  // last made, first gone: its I/O threads use the rest
};

namespace {

template <typename State>
void Bind(State& state) {
  bound_machine_state<State>.store(&state, std::memory_order_release);
}

template <typename State>
void Unbind() {
  bound_machine_state<State>.store(nullptr, std::memory_order_release);
}

void BindAll(MachineParts& parts) {
  Bind(parts.program);
  Bind(parts.idle);
  Bind(parts.clock);
  Bind(parts.keyboard);
  Bind(parts.video);
  Bind(parts.cga_ports);
  Bind(parts.dos_names);
  Bind(parts.printer);
  Bind(parts.door_log);
  Bind(parts.terminfo);
  Bind(parts.console);
  Bind(parts.line_open);
  Bind(parts.line_fd);
  Bind(parts.port_io);
}

void UnbindAll() {
  Unbind<PortIoState>();
  Unbind<LineFdState>();
  Unbind<LineOpenState>();
  Unbind<ConsoleState>();
  Unbind<TerminfoState>();
  Unbind<DoorLogState>();
  Unbind<PrinterState>();
  Unbind<DosNamesState>();
  Unbind<CgaPortsState>();
  Unbind<VideoState>();
  Unbind<KeyboardState>();
  Unbind<ClockState>();
  Unbind<IdleState>();
  Unbind<ProgramState>();
}

}  // namespace

Machine::Machine() {
  if (MachineStateIfMade<ProgramState>() != nullptr) {
    std::fputs("platform: a second platform::Machine while one lives\n", stderr);
    std::abort();
  }
  parts_ = std::make_unique<MachineParts>();
  BindAll(*parts_);
}

// The devices are shut down while every module can still reach its state;
// then the state goes.
Machine::~Machine() {
  DetachComPorts();
  StopConsole();
  if (PrinterIsOpen()) PrinterClose();  // waits for a spooler
  UnbindAll();
}

}  // namespace platform
