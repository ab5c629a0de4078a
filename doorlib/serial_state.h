// The serial driver's state: the port it drives, its receive ring and flow
// control, and what its send waits keep between bytes.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "doorlib/serial.h"
#include "platform/pc/clock.h"
#include "platform/pc/idle.h"
#include "platform/pc/portio.h"

inline constexpr uint16_t kRingBytes = 1024;
inline constexpr int kSendBudgetTicks = platform::BiosTicksIn(1);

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
  bool CtsFlow = true;
  bool XonXoffFlow = true;
  bool OutputPaused = true;
  std::array<uint8_t, kRingBytes> ReceiveBuffer{};
  uint16_t ReceiveHead = 0;
  uint16_t ReceiveTail = 0;
  // The session's limits, looked at on every pass of a send wait.
  SendWaitWatch Watch = nullptr;
  // Since when the send waits have seen the line take nothing and bring
  // nothing (unset while bytes move); ReceivedCount counts every byte the
  // interrupt took, ReceivedSeen what the waits last saw of it.
  std::optional<uint16_t> StalledSince;
  uint32_t ReceivedCount = 0;
  uint32_t ReceivedSeen = 0;
  bool CallerGone = false;
  // Set once the program ends: its remaining bytes share this one budget.
  std::optional<SendBudget> FinalBudget;
  // The output operations' bytes not yet handed to the port, and whether a
  // block of them is being sent right now.
  std::string Gathered;
  bool SendingGathered = false;
  // While the port is open, a caller's byte in the ring ends a wait at once;
  // every wait hands the gathered bytes to the port.
  platform::EventSourceId RingSource = 0;
};
