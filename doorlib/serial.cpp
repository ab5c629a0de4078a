// The serial port driver: one of COM1-COM4 on its UART, received bytes
// collected by the receive interrupt into a 1024-byte ring, CTS and XON/XOFF
// flow control with a one-second send time-out counted in BIOS ticks.
//
// The interrupt runs on the program's thread, when the program waits or
// enables interrupts: ReceiveTail is stored only by the interrupt and
// ReceiveHead only by the program, each after the byte it covers.
#include "doorlib/serial.h"

#include <array>
#include <optional>
#include <utility>

#include "doorlib/bound_state.h"
#include "doorlib/serial_state.h"
#include "doorlib/session.h"
#include "platform/dos/program.h"
#include "platform/line/line_open.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/portio.h"
#include "platform/pc/uart_registers.h"

namespace {

// A line that takes none of the door's bytes and brings none from the caller
// for as long as the key wait gives a silent caller (183 s) has lost its caller.
constexpr uint16_t kStalledLineTicks = platform::BiosTicksIn(183);
// What the program's end may spend on its last bytes, all of them together:
// half a second, so a caller who stopped reading cannot hold the end.
constexpr int kFinalOutputBudgetTicks = platform::BiosTicksIn(1) / 2;
constexpr uint8_t kXon = 17;
constexpr uint8_t kXoff = 19;
constexpr int32_t kHighestRate = 115200;
// A text this long (or a run of texts) is sent at once, and waits there for
// a caller who is not reading; a listing page is well within it, so it
// reaches the caller in one write when the program next waits.
constexpr size_t kGatherLimitBytes = 8192;

// UART registers, as offsets from PortBase, and their bits.
using namespace platform::uart;
constexpr uint8_t kMcrDtrRtsOut2 = kMcrDtr | kMcrRts | kMcrOut2;

SerialDriverState& State() { return LibraryState<SerialDriverState>(); }

uint8_t In(uint16_t offset) { return platform::inb(static_cast<uint16_t>(State().PortBase + offset)); }
void Out(uint16_t offset, uint8_t value) { platform::outb(static_cast<uint16_t>(State().PortBase + offset), value); }

uint16_t NextIndex(uint16_t index) { return static_cast<uint16_t>((index + 1) % kRingBytes); }

// The mask bit follows the vector: 0Bh is IRQ 3, 0Ch IRQ 4.
uint8_t IrqMaskBit() { return static_cast<uint8_t>(1u << (State().PortVector - platform::Pic8259::kVectorBase)); }

// A DOOR32.SYS handle is the line of COM1: the platform is told before the
// port is first touched; the library never guesses the telnet layer.
void HandDoor32LineToCom1(int16_t port) {
  if (port != 1) return;
  if (DoorSession().Door32CommType != 1 && DoorSession().Door32CommType != 2) return;
  if (DoorSession().Door32Handle < 0) return;
  platform::SetComLineOverride(1, "fd:" + std::to_string(DoorSession().Door32Handle));
}

bool FinalBudgetSpent() { return State().FinalBudget && State().FinalBudget->Spent(); }

// No byte goes to a caller who counts as gone or whom the end has no time left for.
bool SendingGivenUp() { return State().CallerGone || FinalBudgetSpent(); }

// The line moved (a byte went into the transmitter): the caller is reading.
void NoteLineMoved() { State().StalledSince.reset(); }

// True once the line has taken no byte and brought none for the stalled-line
// limit while the door waited to send: the caller counts as gone from then on.
bool LineStalledTooLong() {
  const uint32_t received = State().ReceivedCount;
  const uint16_t now = platform::BiosTickCount();
  if (!State().StalledSince || received != State().ReceivedSeen) {
    State().StalledSince = now;
    State().ReceivedSeen = received;
    return false;
  }
  if (static_cast<uint16_t>(now - *State().StalledSince) >= kStalledLineTicks) State().CallerGone = true;
  return State().CallerGone;
}

// A send to a caller who hung up, who has taken nothing for the stalled-line
// limit, or whom the program's end has no time left for, gives up at once
// instead of spending its second on every byte: the next key wait then ends
// the door.
bool CarrierGone() { return SendingGivenUp() || !(In(kMsr) & kMsrCarrier); }

// One pass of a send wait, as of every wait: the PC's time slice, which acts
// on the signals, then the session's limits and the stalled line; at the
// program's end only the shared budget counts. False: the byte is dropped.
bool SendWaitPass() {
  platform::ReleaseTimeSlice();
  if (State().FinalBudget) {
    if (State().FinalBudget->TickChanged()) State().FinalBudget->Spend();
    return !State().FinalBudget->Spent();
  }
  if (State().Watch != nullptr) State().Watch();
  return !LineStalledTooLong();
}

// An XOFF holds output until XON, any other byte or the carrier's loss; a
// caller who sends XOFF and nothing more is, after the stalled-line limit,
// gone like one who stops reading. False: the byte is dropped.
bool PauseWait() {
  while (State().XonXoffFlow && State().OutputPaused && !CarrierGone()) {
    if (!SendWaitPass()) return false;
  }
  return !SendingGivenUp();
}

bool CtsWait(SendBudget& budget) {
  if (!State().CtsFlow) return true;
  while (!(In(kMsr) & kMsrCts)) {
    if (CarrierGone()) return false;
    if (budget.TickChanged() && budget.Spend()) return false;
    if (!SendWaitPass()) return false;
  }
  return true;
}

bool TransmitterWait(SendBudget& budget) {
  while (!(In(kLsr) & kLsrThrEmpty)) {
    if (CarrierGone()) return false;
    if (!budget.TickChanged()) {
      if (!PauseWait()) return false;
    } else if (budget.Spend()) {
      return false;
    }
    if (!SendWaitPass()) return false;
  }
  return true;
}

void StoreReceived(uint8_t byte) {
  ++State().ReceivedCount;
  const bool flow = State().XonXoffFlow;
  if (flow && byte == kXoff) {
    State().OutputPaused = true;
    return;
  }
  if (flow && byte == kXon) {
    State().OutputPaused = false;
    return;
  }
  State().OutputPaused = false;  // any byte from the caller resumes output
  const uint16_t tail = State().ReceiveTail;
  const uint16_t next = NextIndex(tail);
  // A full ring (1023 unread) drops the new byte rather than losing all 1023.
  if (next == State().ReceiveHead) return;
  State().ReceiveBuffer[tail] = byte;
  State().ReceiveTail = next;
}

// Without this the door's last bytes (the sign-off) would die with the
// process: on the PC the UART goes on sending after the program ends.
void WaitForTransmitterEmpty() {
  SendBudget budget;
  while (!(In(kLsr) & kLsrTransmitterEmpty)) {
    if (CarrierGone()) return;
    if (budget.TickChanged() && budget.Spend()) return;
    if (!SendWaitPass()) return;
  }
}

// Before the program ends for a signal: what the line holds now is taken
// into the ring, and the end waits while any of it is left to read.
bool KeysStillArriving() {
  platform::TakeLinesInput();
  return PortInputArriving();
}

}  // namespace

void PortOpen(int16_t port) {
  if (State().PortIsOpen) return;
  if (port < 1 || port > 4) return;
  HandDoor32LineToCom1(port);
  const platform::ComPortAddress& address = platform::kComPorts[static_cast<size_t>(port - 1)];
  State().PortBase = address.base;
  State().PortVector = static_cast<uint8_t>(platform::Pic8259::kVectorBase + address.irq);
  platform::DisableInterrupts();
  State().SavedVector = platform::GetIntVec(State().PortVector);
  platform::SetIntVec(State().PortVector, ReceiveInterrupt);
  State().ReceiveHead = 0;
  State().ReceiveTail = 0;
  Out(kMcr, In(kMcr) | kMcrDtrRtsOut2);
  Out(kIer, kIerReceive);
  platform::outb(platform::kPicMaskPort, platform::inb(platform::kPicMaskPort) & static_cast<uint8_t>(~IrqMaskBit()));
  platform::EnableInterrupts();
  PortSetFifo(14);
  State().CtsFlow = true;
  State().OutputPaused = false;
  State().StalledSince.reset();
  State().CallerGone = false;
  State().FinalBudget.reset();
  State().PortIsOpen = true;
  platform::EventSource ring;
  ring.ready = [](void*) { return PortHasInput(); };
  ring.before_block = [](void*) { PortSendGathered(); };
  ring.service = [](void*) { PortSendGathered(); };
  State().RingSource = platform::AddEventSource(ring);
  platform::SetInputStillArriving(KeysStillArriving);
}

void PortSetLine(int32_t rate, int16_t data_bits, int16_t parity, int16_t stop_bits) {
  if (!State().PortIsOpen) return;
  PortSetRate(rate);
  PortSetFormat(data_bits, parity, stop_bits);
}

void PortSetRate(int32_t rate) {
  // Above 115200 the divisor would be 0 and below 1 there is none: both are ignored like 0.
  if (!State().PortIsOpen || rate < 1 || rate > kHighestRate) return;
  const auto divisor = static_cast<uint16_t>(kHighestRate / rate);
  platform::DisableInterrupts();
  const uint8_t lcr = In(kLcr);
  Out(kLcr, lcr | kLcrDlab);
  Out(kData, static_cast<uint8_t>(divisor & 0xFF));
  Out(kIer, static_cast<uint8_t>(divisor >> 8));
  Out(kLcr, lcr);
  platform::EnableInterrupts();
}

void PortSetFormat(int16_t data_bits, int16_t parity, int16_t stop_bits) {
  if (!State().PortIsOpen) return;
  if (parity < 0 || parity > 2 || data_bits < 5 || data_bits > 8 || stop_bits < 1 || stop_bits > 2) return;
  uint8_t lcr = static_cast<uint8_t>(data_bits - 5);
  if (stop_bits == 2) lcr |= kLcrTwoStopBits;
  if (parity == 1) lcr |= kLcrParityEnable | kLcrEvenParity;
  if (parity == 2) lcr |= kLcrParityEnable;
  platform::DisableInterrupts();
  Out(kLcr, lcr);
  platform::EnableInterrupts();
}

void PortSetFifo(int16_t level) {
  if (!State().PortIsOpen && State().PortBase == 0) return;
  uint8_t control = 0x00;
  if (level == 1) control = kFcrEnable | kFcrTrigger1;
  if (level == 4) control = kFcrEnable | kFcrTrigger4;
  if (level == 8) control = kFcrEnable | kFcrTrigger8;
  if (level == 14) control = kFcrEnable | kFcrTrigger14;
  Out(kIir, control);
}

// NOLINTNEXTLINE(misc-no-recursion): one level deep, SendingGathered stops a second
void PortSend(uint8_t byte) {
  if (!State().PortIsOpen) return;
  PortSendGathered();  // what the output operations wrote before goes first
  SendBudget budget;
  Out(kMcr, In(kMcr) | kMcrDtrRtsOut2);
  if (SendingGivenUp() || !CtsWait(budget) || !PauseWait()) return;
  if (!TransmitterWait(budget)) return;
  platform::DisableInterrupts();
  Out(kData, byte);
  platform::EnableInterrupts();
  NoteLineMoved();
}

// A string as PortSend would send it byte by byte, but in one access while
// nothing has to wait: the bytes that flow control or a full transmitter
// hold up go through PortSend and its waits, one at a time.
// NOLINTNEXTLINE(misc-no-recursion): one level deep, SendingGathered stops a second
void PortSendString(const uint8_t* bytes, size_t count) {
  if (!State().PortIsOpen || count == 0) return;
  PortSendGathered();
  // The modem control bits are put back only when something cleared them.
  if (const uint8_t mcr = In(kMcr); (mcr & kMcrDtrRtsOut2) != kMcrDtrRtsOut2) Out(kMcr, mcr | kMcrDtrRtsOut2);
  while (count > 0 && !SendingGivenUp()) {
    size_t sent = 0;
    const bool clear_to_send = !State().CtsFlow || (In(kMsr) & kMsrCts);
    const bool paused = State().XonXoffFlow && State().OutputPaused;
    if (clear_to_send && !paused) {
      platform::DisableInterrupts();
      sent = platform::outsb(static_cast<uint16_t>(State().PortBase + kData), bytes, count);
      platform::EnableInterrupts();
      if (sent > 0) NoteLineMoved();
    }
    if (sent == 0) {
      PortSend(*bytes);
      sent = 1;
    }
    bytes += sent;
    count -= sent;
  }
}

void PortGather(const uint8_t* bytes, size_t count) {
  if (!State().PortIsOpen || count == 0) return;
  if (State().SendingGathered) {
    PortSendString(bytes, count);
    return;
  }
  State().Gathered.append(reinterpret_cast<const char*>(bytes), count);
  if (State().Gathered.size() >= kGatherLimitBytes) PortSendGathered();
}

// NOLINTNEXTLINE(misc-no-recursion): one level deep, SendingGathered stops a second
void PortSendGathered() {
  if (State().SendingGathered || State().Gathered.empty()) return;
  struct Sending {
    Sending() { State().SendingGathered = true; }
    ~Sending() { State().SendingGathered = false; }
    Sending(const Sending&) = delete;
    Sending& operator=(const Sending&) = delete;
  };
  const Sending sending;
  const std::string block = std::exchange(State().Gathered, {});
  PortSendString(reinterpret_cast<const uint8_t*>(block.data()), block.size());
}

uint8_t PortRead() {
  const uint16_t head = State().ReceiveHead;
  if (head == State().ReceiveTail) return 255;
  const uint8_t byte = State().ReceiveBuffer[head];
  State().ReceiveHead = NextIndex(head);
  return byte;
}

bool PortHasInput() { return State().ReceiveHead != State().ReceiveTail; }

bool PortInputArriving() {
  if (!State().PortIsOpen) return false;
  return PortHasInput() || (In(kLsr) & kLsrDataReady) != 0;
}

bool CarrierPresent() {
  // With no port open there is no line to have a carrier, and no port is touched.
  if (!State().PortIsOpen || State().CallerGone) return false;
  return (In(kMsr) & kMsrCarrier) != 0;
}

void SetSendWaitWatch(SendWaitWatch watch) { State().Watch = watch; }

void PortFinalOutput() {
  PortSendGathered();  // written before the end: sent as it would have been then
  if (!State().FinalBudget) State().FinalBudget = SendBudget{.noted = std::nullopt, .left = kFinalOutputBudgetTicks};
}

void PortClose() {
  if (!State().PortIsOpen) return;
  PortSendGathered();
  State().PortIsOpen = false;
  platform::RemoveEventSource(std::exchange(State().RingSource, 0));
  platform::SetInputStillArriving(nullptr);
  PortSetFifo(0);
  platform::DisableInterrupts();
  platform::outb(platform::kPicMaskPort, platform::inb(platform::kPicMaskPort) | IrqMaskBit());
  Out(kIer, 0x00);
  Out(kMcr, In(kMcr) & static_cast<uint8_t>(~kMcrOut2));
  platform::SetIntVec(State().PortVector, State().SavedVector);
  platform::EnableInterrupts();
  Out(kMcr, In(kMcr) & static_cast<uint8_t>(~kMcrRts));
  WaitForTransmitterEmpty();
}

void ReceiveInterrupt() {
  // Received data, or the FIFO time-out (which differs only in bit 3).
  if ((In(kIir) & kIirSourceBits) == kIirReceivedData) {
    do {
      StoreReceived(In(kData));
    } while (In(kLsr) & kLsrDataReady);
  }
  platform::outb(platform::kPicCommandPort, platform::kPicEndOfInterrupt);
}
