// The machine's parts, made in order (the program's state first, the I/O
// bus last) and bound for the modules to reach.
#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>

#include "platform/dos/dosnames_state.h"
#include "platform/dos/program_state.h"
#include "platform/host/console.h"
#include "platform/host/console_state.h"
#include "platform/host/doorlog_state.h"
#include "platform/host/printer.h"
#include "platform/host/printer_state.h"
#include "platform/host/terminfo_state.h"
#include "platform/line/line_fd_state.h"
#include "platform/line/line_open_state.h"
#include "platform/pc/cga_ports_state.h"
#include "platform/pc/clock_state.h"
#include "platform/pc/com_port_state.h"
#include "platform/pc/idle_state.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/keyboard_state.h"
#include "platform/pc/machine_state.h"
#include "platform/pc/portio.h"
#include "platform/pc/portio_state.h"
#include "platform/pc/video_state.h"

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
  ComPortState com_port;
  PortIoState port_io;  // last made, first gone: its ports' lines use the rest
};

namespace {

template <typename State>
void Point(MachineParts* parts, State MachineParts::*part) {
  BindMachineState(parts != nullptr ? &(parts->*part) : nullptr);
}

// Every module's state pointed at its part of the machine, or at nothing.
// The COM ports give up their lines before this unbinds anything.
void BindAll(MachineParts* parts) {
  Point(parts, &MachineParts::program);
  Point(parts, &MachineParts::idle);
  Point(parts, &MachineParts::clock);
  Point(parts, &MachineParts::keyboard);
  Point(parts, &MachineParts::video);
  Point(parts, &MachineParts::cga_ports);
  Point(parts, &MachineParts::dos_names);
  Point(parts, &MachineParts::printer);
  Point(parts, &MachineParts::door_log);
  Point(parts, &MachineParts::terminfo);
  Point(parts, &MachineParts::console);
  Point(parts, &MachineParts::line_open);
  Point(parts, &MachineParts::line_fd);
  Point(parts, &MachineParts::com_port);
  Point(parts, &MachineParts::port_io);
}

}  // namespace

Machine::Machine() {
  if (MachineStateIfMade<ProgramState>() != nullptr) {
    std::fputs("platform: a second platform::Machine while one lives\n", stderr);
    std::abort();
  }
  parts_ = std::make_unique<MachineParts>();
  BindAll(parts_.get());
  // What is there from power-on registers with the wait; a COM port does
  // when it gets its line.
  RegisterSignalsWithWait();
  RegisterKeyboardWithWait();
  RegisterConsoleWithWait();
  RegisterInterruptsWithWait();
}

// The devices are shut down while every module can still reach its state;
// then the state goes.
Machine::~Machine() {
  DetachComPorts();
  StopConsole();
  if (PrinterIsOpen()) PrinterClose();  // waits for a spooler
  BindAll(nullptr);
}

}  // namespace platform
