#include "platform/pc/com_port.h"

#include <errno.h>

#include <string>
#include <system_error>
#include <utility>

#include "platform/pc/com_port_state.h"
#include "platform/pc/machine_state.h"
#include "platform/pc/resource_failure.h"

namespace platform {

namespace {

ComPortState& State() { return MachineState<ComPortState>(); }

}  // namespace

void SetComLineOpener(ComLineOpener opener) { State().line_opener.store(opener); }

ComPort::ComPort(int com, IrqLine irq, Cpu cpu) : com_(com), registers_(irq), pump_(registers_, irq.irq(), cpu) {}

ComPort::~ComPort() { Detach(); }

uint8_t ComPort::In(int offset) {
  EnsureLine();
  bool made_room = false;
  const uint8_t value = registers_.In(offset, made_room);
  if (made_room) Kick();  // the I/O thread may go on reading the line
  return value;
}

void ComPort::Out(int offset, uint8_t value) {
  EnsureLine();
  Carry(registers_.Out(offset, value));
}

size_t ComPort::OutData(const uint8_t* bytes, size_t count) {
  EnsureLine();
  size_t taken = 0;
  Carry(registers_.OutData(bytes, count, taken));
  return taken;
}

void ComPort::Carry(ComRegisters::Effect effect) {
  if (effect.direct) {
    WriteDirect(effect.batch);
  } else if (effect.kick) {
    Kick();
  }
}

void ComPort::WriteDirect(std::string& batch) {
  // The I/O thread busy with the line is awake anyway: it takes the bytes.
  batch.erase(0, pump_.TryWriteToLine(batch));
  if (registers_.EndDirectWrite(std::move(batch)))
    Kick();  // the line was busy after all: the I/O thread sends the rest
}

void ComPort::ReleaseHeldOutput() {
  if (!attached_.load(std::memory_order_acquire)) return;
  if (registers_.NoteProgramWaits()) Kick();
}

void ComPort::Attach(std::shared_ptr<LineBackend> line) {
  Detach();
  {
    std::lock_guard lock(open_mutex_);
    open_tried_ = true;
  }
  if (!pump_.OpenWake()) throw ResourceFailure("the wake-up descriptor of COM" + std::to_string(com_), errno);
  line->SetWake([this] { Kick(); });
  LineBackend& attached = *line;
  registers_.AttachLine(std::move(line));
  attached_ = true;
  try {
    pump_.Start(attached);
  } catch (const std::system_error& failure) {
    Detach();  // the port stays without a line
    throw ResourceFailure("the I/O thread of COM" + std::to_string(com_), failure.code().value());
  }
  RegisterWithWait();
}

void ComPort::RegisterWithWait() {
  EventSource source;
  source.context = this;
  source.before_block = [](void* port) { static_cast<ComPort*>(port)->ReleaseHeldOutput(); };
  source.read_fd = [](void* context) {
    auto* port = static_cast<ComPort*>(context);
    return port->attached_.load(std::memory_order_acquire) ? port->pump_.ReadFdForWait() : -1;
  };
  source.on_readable = [](void* port) { static_cast<ComPort*>(port)->pump_.TakeInputInWait(); };
  source.after_block = [](void* port) { static_cast<ComPort*>(port)->pump_.EndWait(); };
  wait_source_ = AddEventSource(source);
}

void ComPort::Detach() {
  RemoveEventSource(wait_source_);
  wait_source_ = 0;
  pump_.Stop();
  attached_ = false;
  if (const std::shared_ptr<LineBackend> line = registers_.DetachLine()) line->SetWake(nullptr);
  pump_.CloseWake();
}

void ComPort::Reset() {
  Detach();
  {
    std::lock_guard lock(open_mutex_);
    open_tried_ = false;
  }
  registers_.Reset();
}

void ComPort::EnsureLine() {
  if (attached_.load(std::memory_order_acquire)) return;
  std::unique_lock lock(open_mutex_);
  if (open_tried_) return;
  open_tried_ = true;
  lock.unlock();
  // Opening may wait (for a caller to connect): no lock is held meanwhile.
  if (const ComLineOpener opener = State().line_opener.load(); opener != nullptr) Attach(opener(com_));
}

}  // namespace platform
