// The library's parts, bound for the modules to reach.
#include "doorlib/library.h"

#include "doorlib/ansilocal_state.h"
#include "doorlib/bound_state.h"
#include "doorlib/chatshell_state.h"
#include "doorlib/input_state.h"
#include "doorlib/serial_state.h"
#include "doorlib/session.h"
#include "doorlib/statusline_state.h"
#include "doorlib/textwindow_state.h"

struct DoorLibraryParts {
  DoorSessionRecord session;
  SerialDriverState serial;
  LocalAnsiState local_ansi;
  StatusLineState status_line;
  ReadKeyState read_key;
  ChatShellState chat_shell;
  TextWindowState text_window;
};

namespace {

// Every module's state pointed at its part of the library, or at nothing.
void BindAll(DoorLibraryParts* parts) {
  BindLibraryState(parts != nullptr ? &parts->session : nullptr);
  BindLibraryState(parts != nullptr ? &parts->serial : nullptr);
  BindLibraryState(parts != nullptr ? &parts->local_ansi : nullptr);
  BindLibraryState(parts != nullptr ? &parts->status_line : nullptr);
  BindLibraryState(parts != nullptr ? &parts->read_key : nullptr);
  BindLibraryState(parts != nullptr ? &parts->chat_shell : nullptr);
  BindLibraryState(parts != nullptr ? &parts->text_window : nullptr);
}

}  // namespace

DoorLibrary::DoorLibrary() : parts_(std::make_unique<DoorLibraryParts>()) { BindAll(parts_.get()); }

DoorLibrary::~DoorLibrary() { BindAll(nullptr); }
