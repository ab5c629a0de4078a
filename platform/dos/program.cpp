// Program life: the command line, the exit-handler chain and the ends of the
// program, and the signals a BBS sends a door.
#include "platform/dos/program.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/dos/doserror.h"
#include "platform/dos/program_state.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "platform/pc/machine_state.h"
#include "platform/pc/video.h"

namespace platform {
namespace {

ProgramState& State() { return MachineState<ProgramState>(); }

// The process's own: its one atexit registration outlives any Machine.
bool AtexitRegistered = false;

void DumpScreen() {
  if (State().host.dump_screen != nullptr) State().host.dump_screen();
}

// The handlers stay installed past the Machine's end; then they do nothing.
void OnEndSignal(int signal_number) {
  if (ProgramState* program = MachineStateIfMade<ProgramState>()) program->end_requested = signal_number;
  WakeIdle();
}

void OnDumpSignal(int) {
  if (ProgramState* program = MachineStateIfMade<ProgramState>()) program->dump_requested = 1;
  WakeIdle();
}

void SetSignalAction(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

// Each handler is taken off the chain before it runs, so it runs once even
// when it ends the program again; that inner end carries on with the rest.
void RunExitChain() {
  while (!State().exit_chain.empty()) {
    const ExitHandler handler = State().exit_chain.back();
    State().exit_chain.pop_back();
    handler();
  }
}

void RemoveScratchFiles() {
  for (const std::string& path : State().scratch_files) ::unlink(path.c_str());
  State().scratch_files.clear();
}

// The file name comes from a file or a caller: bytes that the text window
// would act on are shown as '?', so the message stays on its one line.
std::string PrintableName(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    if (c == 7 || c == 8 || c == 10 || c == 13) c = '?';
  }
  return shown;
}

void ShowPendingIoError() {
  if (State().pending_io_error == 0) return;
  const int error = State().pending_io_error;
  State().pending_io_error = 0;
  const std::string line = "I/O error " + std::to_string(error) + " (" + std::string(DosErrorText(error)) +
                           "): " + PrintableName(State().pending_io_file);
  // On the drawn screen a line as wide as the screen or wider gets the bottom
  // rows it needs, so that the two status rows the door leaves as its window
  // do not scroll its beginning away: the rows its text fills, and the one
  // its line end moves to (a line of whole rows has wrapped into it already).
  const int rows = static_cast<int>(line.size() / kScreenColumns + 1);
  if (rows > 1 && WholeScreenCleared()) {
    Window(1, std::max(1, kScreenRows - rows), kScreenColumns, kScreenRows);
    ClrScr();
  } else if (WhereX() != 1) {
    WriteText("\r\n");  // the message is a line of its own
  }
  WriteTextLn(line);
  if (State().host.show_failure != nullptr) State().host.show_failure(line);
  NoteEndReason("I/O error " + std::to_string(error));
}

void LeaveTerminalAsFound() {
  DumpScreen();
  if (State().host.restore_console != nullptr) State().host.restore_console();
  std::fflush(nullptr);
}

// A return from main() is an end of the program as well: the chain runs.
void EndAtReturnFromMain() {
  if (MachineStateIfMade<ProgramState>() == nullptr || State().exiting) return;
  State().exiting = true;
  RunExitChain();
  RemoveScratchFiles();
  ShowPendingIoError();
  LeaveTerminalAsFound();
}

}  // namespace

void InstallProgramSignalHandlers() {
  SetSignalAction(SIGTERM, OnEndSignal);
  SetSignalAction(SIGHUP, OnEndSignal);
  SetSignalAction(SIGUSR1, OnDumpSignal);
  signal(SIGPIPE, SIG_IGN);  // a vanished peer shows as a failed write, not a silent death
  signal(SIGXFSZ, SIG_IGN);  // a file-size limit shows as a failed write (error 101), not a silent death
}

void SetProgramHostHooks(const ProgramHostHooks& hooks) { State().host = hooks; }

void ProgramBegin(int argc, char** argv) {
  State().args.assign(argv, argv + argc);
  InstallProgramSignalHandlers();
  if (State().host.start_console != nullptr) State().host.start_console();
  // After the console has its state, so that state outlives this handler
  // (atexit handlers run before the destruction of what existed when they
  // were registered). The programs end through ProgramExit; this is the net.
  if (!AtexitRegistered) {
    AtexitRegistered = true;
    std::atexit(EndAtReturnFromMain);
  }
}

int ParamCount() { return State().args.empty() ? 0 : static_cast<int>(State().args.size()) - 1; }

std::string ParamStr(int index) {
  if (index < 0 || index >= static_cast<int>(State().args.size())) return {};
  return State().args[static_cast<std::size_t>(index)];
}

void InstallExitHandler(ExitHandler handler) {
  if (handler != nullptr) State().exit_chain.push_back(handler);
}

void RemoveExitHandler(ExitHandler handler) {
  auto& chain = State().exit_chain;
  const auto found = std::find(chain.rbegin(), chain.rend(), handler);
  if (found != chain.rend()) chain.erase(std::next(found).base());
}

void RemoveAtEnd(const std::string& host_path) { State().scratch_files.push_back(host_path); }

void LetGoAtEnd(const std::string& host_path) {
  auto& files = State().scratch_files;
  files.erase(std::remove(files.begin(), files.end(), host_path), files.end());
}

void NoteEndReason(std::string_view how) {
  if (State().end_reason.empty()) State().end_reason = std::string(how);
}

const std::string& EndReason() { return State().end_reason; }

void ProgramExit(int code) {
  State().exiting = true;
  RunExitChain();
  RemoveScratchFiles();
  ShowPendingIoError();
  if (State().host.log_end != nullptr) State().host.log_end(code);
  if (State().host.end_in_place_of_exit != nullptr) {
    State().exiting = false;  // the host goes on, and may end the "program" again
    State().host.end_in_place_of_exit(code);
  }
  LeaveTerminalAsFound();
  _exit(code);
}

void IoErrorExit(int dos_error, std::string_view file_name) {
  // Before the exit handlers, whose own notes (a line found without carrier) come second.
  NoteEndReason("I/O error " + std::to_string(dos_error));
  State().pending_io_error = dos_error;
  State().pending_io_file = std::string(file_name);
  ProgramExit(dos_error);
}

void SetInputStillArriving(bool (*input_still_arriving)()) { State().input_still_arriving = input_still_arriving; }

namespace {

// True while the end of a signal waits for the caller's keys still arriving.
bool EndWaitsForInput() {
  ProgramState& program = State();
  if (program.input_still_arriving == nullptr) return false;
  const uint64_t now = MonotonicMs();
  if (!program.end_signal_seen_ms) program.end_signal_seen_ms = now;
  if (now - *program.end_signal_seen_ms >= kEndSignalGraceMs) return false;
  return program.input_still_arriving();
}

}  // namespace

void ServicePendingSignals() {
  if (State().dump_requested.exchange(0) != 0) DumpScreen();
  if (State().end_requested.load() != 0 && !State().exiting) {
    if (EndWaitsForInput()) return;
    State().end_signal_seen_ms.reset();
    NoteEndReason(State().end_requested.exchange(0) == SIGHUP ? "SIGHUP" : "SIGTERM");
    ProgramExit(0);
  }
}

void RegisterSignalsWithWait() {
  EventSource source;
  source.service = [](void*) { ServicePendingSignals(); };
  AddEventSource(source);
}

}  // namespace platform
