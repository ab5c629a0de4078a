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

uint8_t In(const SerialDriverState& s, uint16_t offset) {
  return platform::inb(static_cast<uint16_t>(s.PortBase + offset));
}
void Out(const SerialDriverState& s, uint16_t offset, uint8_t value) {
  platform::outb(static_cast<uint16_t>(s.PortBase + offset), value);
}

uint16_t NextIndex(uint16_t index) { return static_cast<uint16_t>((index + 1) % kRingBytes); }

// The mask bit follows the vector: 0Bh is IRQ 3, 0Ch IRQ 4.
uint8_t IrqMaskBit(const SerialDriverState& s) {
  return static_cast<uint8_t>(1u << (s.PortVector - platform::Pic8259::kVectorBase));
}

// A DOOR32.SYS handle is the line of COM1: the platform is told before the
// port is first touched; the library never guesses the telnet layer.
void HandDoor32LineToCom1(int16_t port) {
  if (port != 1) return;
  if (DoorSession().Door32CommType != 1 && DoorSession().Door32CommType != 2) return;
  if (DoorSession().Door32Handle < 0) return;
  platform::SetComLineOverride(1, "fd:" + std::to_string(DoorSession().Door32Handle));
}

bool FinalBudgetSpent(const SerialDriverState& s) { return s.FinalBudget && s.FinalBudget->Spent(); }

// No byte goes to a caller who counts as gone or whom the end has no time left for.
bool SendingGivenUp(const SerialDriverState& s) { return s.CallerGone || FinalBudgetSpent(s); }

// The line moved (a byte went into the transmitter): the caller is reading.
void NoteLineMoved(SerialDriverState& s) { s.StalledSince.reset(); }

// True once the line has taken no byte and brought none for the stalled-line
// limit while the door waited to send: the caller counts as gone from then on.
bool LineStalledTooLong(SerialDriverState& s) {
  const uint32_t received = s.ReceivedCount;
  const uint16_t now = platform::BiosTickCount();
  if (!s.StalledSince || received != s.ReceivedSeen) {
    s.StalledSince = now;
    s.ReceivedSeen = received;
    return false;
  }
  if (static_cast<uint16_t>(now - *s.StalledSince) >= kStalledLineTicks) s.CallerGone = true;
  return s.CallerGone;
}

// A send to a caller who hung up, who has taken nothing for the stalled-line
// limit, or whom the program's end has no time left for, gives up at once
// instead of spending its second on every byte: the next key wait then ends
// the door.
bool CarrierGone(const SerialDriverState& s) { return SendingGivenUp(s) || !(In(s, kMsr) & kMsrCarrier); }

// One pass of a send wait, as of every wait: the PC's time slice, which acts
// on the signals, then the session's limits and the stalled line; at the
// program's end only the shared budget counts. False: the byte is dropped.
bool SendWaitPass(SerialDriverState& s) {
  platform::ReleaseTimeSlice();
  if (s.FinalBudget) {
    if (s.FinalBudget->TickChanged()) s.FinalBudget->Spend();
    return !s.FinalBudget->Spent();
  }
  if (s.Watch != nullptr) s.Watch();
  return !LineStalledTooLong(s);
}

// An XOFF holds output until XON, any other byte or the carrier's loss; a
// caller who sends XOFF and nothing more is, after the stalled-line limit,
// gone like one who stops reading. False: the byte is dropped.
bool PauseWait(SerialDriverState& s) {
  while (s.XonXoffFlow && s.OutputPaused && !CarrierGone(s)) {
    if (!SendWaitPass(s)) return false;
  }
  return !SendingGivenUp(s);
}

bool CtsWait(SerialDriverState& s, SendBudget& budget) {
  if (!s.CtsFlow) return true;
  while (!(In(s, kMsr) & kMsrCts)) {
    if (CarrierGone(s)) return false;
    if (budget.TickChanged() && budget.Spend()) return false;
    if (!SendWaitPass(s)) return false;
  }
  return true;
}

bool TransmitterWait(SerialDriverState& s, SendBudget& budget) {
  while (!(In(s, kLsr) & kLsrThrEmpty)) {
    if (CarrierGone(s)) return false;
    if (!budget.TickChanged()) {
      if (!PauseWait(s)) return false;
    } else if (budget.Spend()) {
      return false;
    }
    if (!SendWaitPass(s)) return false;
  }
  return true;
}

void StoreReceived(SerialDriverState& s, uint8_t byte) {
  ++s.ReceivedCount;
  const bool flow = s.XonXoffFlow;
  if (flow && byte == kXoff) {
    s.OutputPaused = true;
    return;
  }
  if (flow && byte == kXon) {
    s.OutputPaused = false;
    return;
  }
  s.OutputPaused = false;  // any byte from the caller resumes output
  const uint16_t tail = s.ReceiveTail;
  const uint16_t next = NextIndex(tail);
  // A full ring (1023 unread) drops the new byte rather than losing all 1023.
  if (next == s.ReceiveHead) return;
  s.ReceiveBuffer[tail] = byte;
  s.ReceiveTail = next;
}

// Without this the door's last bytes (the sign-off) would die with the
// process: on the PC the UART goes on sending after the program ends.
void WaitForTransmitterEmpty(SerialDriverState& s) {
  SendBudget budget;
  while (!(In(s, kLsr) & kLsrTransmitterEmpty)) {
    if (CarrierGone(s)) return;
    if (budget.TickChanged() && budget.Spend()) return;
    if (!SendWaitPass(s)) return;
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
  SerialDriverState& s = State();
  if (s.PortIsOpen) return;
  if (port < 1 || port > 4) return;
  HandDoor32LineToCom1(port);
  const platform::ComPortAddress& address = platform::kComPorts[static_cast<size_t>(port - 1)];
  s.PortBase = address.base;
  s.PortVector = static_cast<uint8_t>(platform::Pic8259::kVectorBase + address.irq);
  platform::DisableInterrupts();
  s.SavedVector = platform::GetIntVec(s.PortVector);
  platform::SetIntVec(s.PortVector, ReceiveInterrupt);
  s.ReceiveHead = 0;
  s.ReceiveTail = 0;
  Out(s, kMcr, In(s, kMcr) | kMcrDtrRtsOut2);
  Out(s, kIer, kIerReceive);
  platform::outb(platform::kPicMaskPort, platform::inb(platform::kPicMaskPort) & static_cast<uint8_t>(~IrqMaskBit(s)));
  platform::EnableInterrupts();
  PortSetFifo(14);
  s.CtsFlow = true;
  s.OutputPaused = false;
  s.StalledSince.reset();
  s.CallerGone = false;
  s.FinalBudget.reset();
  s.PortIsOpen = true;
  platform::EventSource ring;
  ring.ready = [](void*) { return PortHasInput(); };
  ring.before_block = [](void*) { PortSendGathered(); };
  ring.service = [](void*) { PortSendGathered(); };
  s.RingSource = platform::AddEventSource(ring);
  platform::SetInputStillArriving(KeysStillArriving);
}

void PortSetLine(int32_t rate, int16_t data_bits, int16_t parity, int16_t stop_bits) {
  if (!State().PortIsOpen) return;
  PortSetRate(rate);
  PortSetFormat(data_bits, parity, stop_bits);
}

void PortSetRate(int32_t rate) {
  SerialDriverState& s = State();
  // Above 115200 the divisor would be 0 and below 1 there is none: both are ignored like 0.
  if (!s.PortIsOpen || rate < 1 || rate > kHighestRate) return;
  const auto divisor = static_cast<uint16_t>(kHighestRate / rate);
  platform::DisableInterrupts();
  const uint8_t lcr = In(s, kLcr);
  Out(s, kLcr, lcr | kLcrDlab);
  Out(s, kData, static_cast<uint8_t>(divisor & 0xFF));
  Out(s, kIer, static_cast<uint8_t>(divisor >> 8));
  Out(s, kLcr, lcr);
  platform::EnableInterrupts();
}

void PortSetFormat(int16_t data_bits, int16_t parity, int16_t stop_bits) {
  SerialDriverState& s = State();
  if (!s.PortIsOpen) return;
  if (parity < 0 || parity > 2 || data_bits < 5 || data_bits > 8 || stop_bits < 1 || stop_bits > 2) return;
  uint8_t lcr = static_cast<uint8_t>(data_bits - 5);
  if (stop_bits == 2) lcr |= kLcrTwoStopBits;
  if (parity == 1) lcr |= kLcrParityEnable | kLcrEvenParity;
  if (parity == 2) lcr |= kLcrParityEnable;
  platform::DisableInterrupts();
  Out(s, kLcr, lcr);
  platform::EnableInterrupts();
}

void PortSetFifo(int16_t level) {
  SerialDriverState& s = State();
  if (!s.PortIsOpen && s.PortBase == 0) return;
  uint8_t control = 0x00;
  if (level == 1) control = kFcrEnable | kFcrTrigger1;
  if (level == 4) control = kFcrEnable | kFcrTrigger4;
  if (level == 8) control = kFcrEnable | kFcrTrigger8;
  if (level == 14) control = kFcrEnable | kFcrTrigger14;
  Out(s, kIir, control);
}

// NOLINTNEXTLINE(misc-no-recursion): one level deep, SendingGathered stops a second
void PortSend(uint8_t byte) {
  SerialDriverState& s = State();
  if (!s.PortIsOpen) return;
  PortSendGathered();  // what the output operations wrote before goes first
  SendBudget budget;
  Out(s, kMcr, In(s, kMcr) | kMcrDtrRtsOut2);
  if (SendingGivenUp(s) || !CtsWait(s, budget) || !PauseWait(s)) return;
  if (!TransmitterWait(s, budget)) return;
  platform::DisableInterrupts();
  Out(s, kData, byte);
  platform::EnableInterrupts();
  NoteLineMoved(s);
}

// A string as PortSend would send it byte by byte, but in one access while
// nothing has to wait: the bytes that flow control or a full transmitter
// hold up go through PortSend and its waits, one at a time.
// NOLINTNEXTLINE(misc-no-recursion): one level deep, SendingGathered stops a second
void PortSendString(const uint8_t* bytes, size_t count) {
  SerialDriverState& s = State();
  if (!s.PortIsOpen || count == 0) return;
  PortSendGathered();
  // The modem control bits are put back only when something cleared them.
  if (const uint8_t mcr = In(s, kMcr); (mcr & kMcrDtrRtsOut2) != kMcrDtrRtsOut2) Out(s, kMcr, mcr | kMcrDtrRtsOut2);
  while (count > 0 && !SendingGivenUp(s)) {
    size_t sent = 0;
    const bool clear_to_send = !s.CtsFlow || (In(s, kMsr) & kMsrCts);
    const bool paused = s.XonXoffFlow && s.OutputPaused;
    if (clear_to_send && !paused) {
      platform::DisableInterrupts();
      sent = platform::outsb(static_cast<uint16_t>(s.PortBase + kData), bytes, count);
      platform::EnableInterrupts();
      if (sent > 0) NoteLineMoved(s);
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
  SerialDriverState& s = State();
  if (!s.PortIsOpen || count == 0) return;
  if (s.SendingGathered) {
    PortSendString(bytes, count);
    return;
  }
  s.Gathered.append(reinterpret_cast<const char*>(bytes), count);
  if (s.Gathered.size() >= kGatherLimitBytes) PortSendGathered();
}

// NOLINTNEXTLINE(misc-no-recursion): one level deep, SendingGathered stops a second
void PortSendGathered() {
  SerialDriverState& s = State();
  if (s.SendingGathered || s.Gathered.empty()) return;
  struct Sending {
    explicit Sending(SerialDriverState& state) : state_(state) { state_.SendingGathered = true; }
    ~Sending() { state_.SendingGathered = false; }
    Sending(const Sending&) = delete;
    Sending& operator=(const Sending&) = delete;
    SerialDriverState& state_;
  };
  const Sending sending(s);
  const std::string block = std::exchange(s.Gathered, {});
  PortSendString(reinterpret_cast<const uint8_t*>(block.data()), block.size());
}

uint8_t PortRead() {
  SerialDriverState& s = State();
  const uint16_t head = s.ReceiveHead;
  if (head == s.ReceiveTail) return 255;
  const uint8_t byte = s.ReceiveBuffer[head];
  s.ReceiveHead = NextIndex(head);
  return byte;
}

bool PortHasInput() {
  const SerialDriverState& s = State();
  return s.ReceiveHead != s.ReceiveTail;
}

bool PortInputArriving() {
  SerialDriverState& s = State();
  if (!s.PortIsOpen) return false;
  return PortHasInput() || (In(s, kLsr) & kLsrDataReady) != 0;
}

bool CarrierPresent() {
  SerialDriverState& s = State();
  // With no port open there is no line to have a carrier, and no port is touched.
  if (!s.PortIsOpen || s.CallerGone) return false;
  return (In(s, kMsr) & kMsrCarrier) != 0;
}

void SetSendWaitWatch(SendWaitWatch watch) { State().Watch = watch; }

void PortFinalOutput() {
  SerialDriverState& s = State();
  PortSendGathered();  // written before the end: sent as it would have been then
  if (!s.FinalBudget) s.FinalBudget = SendBudget{.noted = std::nullopt, .left = kFinalOutputBudgetTicks};
}

void PortClose() {
  SerialDriverState& s = State();
  if (!s.PortIsOpen) return;
  PortSendGathered();
  s.PortIsOpen = false;
  platform::RemoveEventSource(std::exchange(s.RingSource, 0));
  platform::SetInputStillArriving(nullptr);
  PortSetFifo(0);
  platform::DisableInterrupts();
  platform::outb(platform::kPicMaskPort, platform::inb(platform::kPicMaskPort) | IrqMaskBit(s));
  Out(s, kIer, 0x00);
  Out(s, kMcr, In(s, kMcr) & static_cast<uint8_t>(~kMcrOut2));
  platform::SetIntVec(s.PortVector, s.SavedVector);
  platform::EnableInterrupts();
  Out(s, kMcr, In(s, kMcr) & static_cast<uint8_t>(~kMcrRts));
  WaitForTransmitterEmpty(s);
}

void ReceiveInterrupt() {
  SerialDriverState& s = State();
  // Received data, or the FIFO time-out (which differs only in bit 3).
  if ((In(s, kIir) & kIirSourceBits) == kIirReceivedData) {
    do {
      StoreReceived(s, In(s, kData));
    } while (In(s, kLsr) & kLsrDataReady);
  }
  platform::outb(platform::kPicCommandPort, platform::kPicEndOfInterrupt);
}
