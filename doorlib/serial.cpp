// The serial port driver: one of COM1-COM4 on its UART, received bytes
// collected by the receive interrupt into a 1024-byte ring, CTS and XON/XOFF
// flow control with a one-second send time-out counted in BIOS ticks.
//
// The interrupt runs on another thread here, so everything it shares with the
// program is atomic: ReceiveTail is stored only by the interrupt and
// ReceiveHead only by the program, each after the byte it covers.
#include "doorlib/serial.h"

#include <array>
#include <atomic>
#include <optional>

#include "doorlib/session.h"
#include "platform/line/line_open.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/portio.h"
#include "platform/pc/uart_registers.h"

namespace {

constexpr uint16_t kRingBytes = 1024;
constexpr int kSendBudgetTicks = platform::BiosTicksIn(1);
// A line that takes none of the door's bytes and brings none from the caller
// for as long as the key wait gives a silent caller (183 s) has lost its caller.
constexpr uint16_t kStalledLineTicks = platform::BiosTicksIn(183);
// What the program's end may spend on its last bytes, all of them together:
// half a second, so a caller who stopped reading cannot hold the end.
constexpr int kFinalOutputBudgetTicks = platform::BiosTicksIn(1) / 2;
constexpr uint8_t kXon = 17;
constexpr uint8_t kXoff = 19;
constexpr int32_t kHighestRate = 115200;

// UART registers, as offsets from PortBase, and their bits.
using namespace platform::uart;
constexpr uint8_t kMcrDtrRtsOut2 = kMcrDtr | kMcrRts | kMcrOut2;

// The send time-out: 18 changes of the tick count, shared by the waits of
// one byte. The tick is first read when a wait begins: a byte the UART takes
// at once costs no clock reading.
struct SendBudget {
  std::optional<uint16_t> noted;
  int left = kSendBudgetTicks;
  bool TickChanged() {
    const uint16_t now = platform::BiosTickCount();
    if (!noted) noted = now;
    if (now == *noted) return false;
    noted = now;
    return true;
  }
  // True when this poll used the last of the budget.
  bool Spend() { return --left <= 0; }
  bool Spent() const { return left <= 0; }
};

struct SerialDriverState {
  uint16_t PortBase = 0;
  uint8_t PortVector = 0;
  platform::InterruptHandler SavedVector = nullptr;
  bool PortIsOpen = false;
  std::atomic<bool> CtsFlow{true};
  std::atomic<bool> XonXoffFlow{true};
  std::atomic<bool> OutputPaused{true};
  std::array<uint8_t, kRingBytes> ReceiveBuffer{};
  std::atomic<uint16_t> ReceiveHead{0};
  std::atomic<uint16_t> ReceiveTail{0};
  // The session's limits, looked at on every pass of a send wait.
  SendWaitWatch Watch = nullptr;
  // Since when the send waits have seen the line take nothing and bring
  // nothing (unset while bytes move); ReceivedCount counts every byte the
  // interrupt took, ReceivedSeen what the waits last saw of it.
  std::optional<uint16_t> StalledSince;
  std::atomic<uint32_t> ReceivedCount{0};
  uint32_t ReceivedSeen = 0;
  bool CallerGone = false;
  // Set once the program ends: its remaining bytes share this one budget.
  std::optional<SendBudget> FinalBudget;
};
SerialDriverState Serial;

uint8_t In(uint16_t offset) { return platform::inb(static_cast<uint16_t>(Serial.PortBase + offset)); }
void Out(uint16_t offset, uint8_t value) { platform::outb(static_cast<uint16_t>(Serial.PortBase + offset), value); }

uint16_t NextIndex(uint16_t index) { return static_cast<uint16_t>((index + 1) % kRingBytes); }

// The mask bit follows the vector: 0Bh is IRQ 3, 0Ch IRQ 4.
uint8_t IrqMaskBit() { return static_cast<uint8_t>(1u << (Serial.PortVector - platform::Pic8259::kVectorBase)); }

// A DOOR32.SYS handle is the line of COM1: the platform is told before the
// port is first touched; the library never guesses the telnet layer.
void HandDoor32LineToCom1(int16_t port) {
  if (port != 1) return;
  if (DoorSession.Door32CommType != 1 && DoorSession.Door32CommType != 2) return;
  if (DoorSession.Door32Handle < 0) return;
  platform::SetComLineOverride(1, "fd:" + std::to_string(DoorSession.Door32Handle));
}

bool FinalBudgetSpent() { return Serial.FinalBudget && Serial.FinalBudget->Spent(); }

// No byte goes to a caller who counts as gone or whom the end has no time left for.
bool SendingGivenUp() { return Serial.CallerGone || FinalBudgetSpent(); }

// The line moved (a byte went into the transmitter): the caller is reading.
void NoteLineMoved() { Serial.StalledSince.reset(); }

// True once the line has taken no byte and brought none for the stalled-line
// limit while the door waited to send: the caller counts as gone from then on.
bool LineStalledTooLong() {
  const uint32_t received = Serial.ReceivedCount.load(std::memory_order_acquire);
  const uint16_t now = platform::BiosTickCount();
  if (!Serial.StalledSince || received != Serial.ReceivedSeen) {
    Serial.StalledSince = now;
    Serial.ReceivedSeen = received;
    return false;
  }
  if (static_cast<uint16_t>(now - *Serial.StalledSince) >= kStalledLineTicks) Serial.CallerGone = true;
  return Serial.CallerGone;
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
  if (Serial.FinalBudget) {
    if (Serial.FinalBudget->TickChanged()) Serial.FinalBudget->Spend();
    return !Serial.FinalBudget->Spent();
  }
  if (Serial.Watch != nullptr) Serial.Watch();
  return !LineStalledTooLong();
}

// An XOFF holds output until XON, any other byte or the carrier's loss; a
// caller who sends XOFF and nothing more is, after the stalled-line limit,
// gone like one who stops reading. False: the byte is dropped.
bool PauseWait() {
  while (Serial.XonXoffFlow.load() && Serial.OutputPaused.load() && !CarrierGone()) {
    if (!SendWaitPass()) return false;
  }
  return !SendingGivenUp();
}

bool CtsWait(SendBudget& budget) {
  if (!Serial.CtsFlow.load()) return true;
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
  Serial.ReceivedCount.fetch_add(1, std::memory_order_release);
  const bool flow = Serial.XonXoffFlow.load();
  if (flow && byte == kXoff) {
    Serial.OutputPaused.store(true);
    return;
  }
  if (flow && byte == kXon) {
    Serial.OutputPaused.store(false);
    return;
  }
  Serial.OutputPaused.store(false);  // any byte from the caller resumes output
  const uint16_t tail = Serial.ReceiveTail.load(std::memory_order_relaxed);
  const uint16_t next = NextIndex(tail);
  // A full ring (1023 unread) drops the new byte rather than losing all 1023.
  if (next == Serial.ReceiveHead.load(std::memory_order_acquire)) return;
  Serial.ReceiveBuffer[tail] = byte;
  Serial.ReceiveTail.store(next, std::memory_order_release);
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

}  // namespace

void PortOpen(int16_t port) {
  if (Serial.PortIsOpen) return;
  if (port < 1 || port > 4) return;
  HandDoor32LineToCom1(port);
  const platform::ComPortAddress& address = platform::kComPorts[static_cast<size_t>(port - 1)];
  Serial.PortBase = address.base;
  Serial.PortVector = static_cast<uint8_t>(platform::Pic8259::kVectorBase + address.irq);
  platform::DisableInterrupts();
  Serial.SavedVector = platform::GetIntVec(Serial.PortVector);
  platform::SetIntVec(Serial.PortVector, ReceiveInterrupt);
  Serial.ReceiveHead.store(0);
  Serial.ReceiveTail.store(0);
  Out(kMcr, In(kMcr) | kMcrDtrRtsOut2);
  Out(kIer, kIerReceive);
  platform::outb(platform::kPicMaskPort, platform::inb(platform::kPicMaskPort) & static_cast<uint8_t>(~IrqMaskBit()));
  platform::EnableInterrupts();
  PortSetFifo(14);
  Serial.CtsFlow.store(true);
  Serial.OutputPaused.store(false);
  Serial.StalledSince.reset();
  Serial.CallerGone = false;
  Serial.FinalBudget.reset();
  Serial.PortIsOpen = true;
  platform::AddWaitReadyCheck(PortHasInput);  // a caller's byte waiting ends a wait at once
}

void PortSetLine(int32_t rate, int16_t data_bits, int16_t parity, int16_t stop_bits) {
  if (!Serial.PortIsOpen) return;
  PortSetRate(rate);
  PortSetFormat(data_bits, parity, stop_bits);
}

void PortSetRate(int32_t rate) {
  // Above 115200 the divisor would be 0 and below 1 there is none: both are ignored like 0.
  if (!Serial.PortIsOpen || rate < 1 || rate > kHighestRate) return;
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
  if (!Serial.PortIsOpen) return;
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
  if (!Serial.PortIsOpen && Serial.PortBase == 0) return;
  uint8_t control = 0x00;
  if (level == 1) control = kFcrEnable | kFcrTrigger1;
  if (level == 4) control = kFcrEnable | kFcrTrigger4;
  if (level == 8) control = kFcrEnable | kFcrTrigger8;
  if (level == 14) control = kFcrEnable | kFcrTrigger14;
  Out(kIir, control);
}

void PortSend(uint8_t byte) {
  if (!Serial.PortIsOpen) return;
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
void PortSendString(const uint8_t* bytes, size_t count) {
  if (!Serial.PortIsOpen || count == 0) return;
  Out(kMcr, In(kMcr) | kMcrDtrRtsOut2);
  while (count > 0 && !SendingGivenUp()) {
    size_t sent = 0;
    const bool clear_to_send = !Serial.CtsFlow.load() || (In(kMsr) & kMsrCts);
    const bool paused = Serial.XonXoffFlow.load() && Serial.OutputPaused.load();
    if (clear_to_send && !paused) {
      platform::DisableInterrupts();
      sent = platform::outsb(static_cast<uint16_t>(Serial.PortBase + kData), bytes, count);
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

uint8_t PortRead() {
  const uint16_t head = Serial.ReceiveHead.load(std::memory_order_relaxed);
  if (head == Serial.ReceiveTail.load(std::memory_order_acquire)) return 255;
  const uint8_t byte = Serial.ReceiveBuffer[head];
  Serial.ReceiveHead.store(NextIndex(head), std::memory_order_release);
  return byte;
}

bool PortHasInput() {
  return Serial.ReceiveHead.load(std::memory_order_acquire) != Serial.ReceiveTail.load(std::memory_order_acquire);
}

bool PortInputArriving() {
  if (!Serial.PortIsOpen) return false;
  // On one CPU a receive interrupt that has begun ends before the program
  // goes on; here it runs on the line's thread, so wait for it.
  platform::DisableInterrupts();
  const bool arriving = PortHasInput() || (In(kLsr) & kLsrDataReady) != 0;
  platform::EnableInterrupts();
  return arriving;
}

bool CarrierPresent() {
  // With no port open there is no line to have a carrier, and no port is touched.
  if (!Serial.PortIsOpen || Serial.CallerGone) return false;
  return (In(kMsr) & kMsrCarrier) != 0;
}

void SetSendWaitWatch(SendWaitWatch watch) { Serial.Watch = watch; }

void PortFinalOutput() {
  if (!Serial.FinalBudget) Serial.FinalBudget = SendBudget{.noted = std::nullopt, .left = kFinalOutputBudgetTicks};
}

void PortClose() {
  if (!Serial.PortIsOpen) return;
  Serial.PortIsOpen = false;
  platform::RemoveWaitReadyCheck(PortHasInput);
  PortSetFifo(0);
  platform::DisableInterrupts();
  platform::outb(platform::kPicMaskPort, platform::inb(platform::kPicMaskPort) | IrqMaskBit());
  Out(kIer, 0x00);
  Out(kMcr, In(kMcr) & static_cast<uint8_t>(~kMcrOut2));
  platform::SetIntVec(Serial.PortVector, Serial.SavedVector);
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

void ResetSerialDriverForTest() {
  platform::RemoveWaitReadyCheck(PortHasInput);
  Serial.PortBase = 0;
  Serial.PortVector = 0;
  Serial.SavedVector = nullptr;
  Serial.PortIsOpen = false;
  Serial.CtsFlow.store(true);
  Serial.XonXoffFlow.store(true);
  Serial.OutputPaused.store(true);
  Serial.ReceiveBuffer.fill(0);
  Serial.ReceiveHead.store(0);
  Serial.ReceiveTail.store(0);
  Serial.Watch = nullptr;
  Serial.StalledSince.reset();
  Serial.ReceivedCount.store(0);
  Serial.ReceivedSeen = 0;
  Serial.CallerGone = false;
  Serial.FinalBudget.reset();
}
