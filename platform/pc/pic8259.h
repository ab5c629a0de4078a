// The master 8259 interrupt controller at ports 20h/21h, as the PC BIOS left
// it: vectors 08h-0Fh for IRQ 0-7, fully nested priorities (IRQ 0 highest),
// non-specific EOI. Request lines are level-sensitive here: a line that is
// still high after the EOI is delivered again, so no interrupt is ever lost
// to a missed edge.
#pragma once
#include <cstdint>
#include <optional>

namespace platform {

// The controller's two ports, and the non-specific end-of-interrupt command.
inline constexpr uint16_t kPicCommandPort = 0x20;
inline constexpr uint16_t kPicMaskPort = 0x21;
inline constexpr uint8_t kPicEndOfInterrupt = 0x20;

class Pic8259;

// One request line into the controller, handed to the device that drives it.
class IrqLine {
 public:
  IrqLine() = default;
  IrqLine(Pic8259* pic, int irq) : pic_(pic), irq_(irq) {}
  void Set(bool high) const;
  int irq() const { return irq_; }

 private:
  Pic8259* pic_ = nullptr;
  int irq_ = 0;
};

class Pic8259 {
 public:
  static constexpr uint8_t kBiosMask = 0xB8;  // IRQ 3, 4, 5 and 7 masked at boot
  static constexpr uint8_t kVectorBase = 0x08;

  IrqLine Line(int irq) { return IrqLine(this, irq); }
  void SetRequestLine(int irq, bool high);

  uint8_t ReadCommand() const;  // the request register
  uint8_t InService() const;
  void WriteCommand(uint8_t value);
  uint8_t ReadMask() const;
  void WriteMask(uint8_t value);

  // True when some unmasked request is not held back by one in service; with
  // an IRQ given, when that one is the request the controller would deliver next.
  bool HasDeliverable(std::optional<int> irq = std::nullopt) const;
  // The CPU's acknowledge cycle: puts the best request in service and gives
  // its vector; with an IRQ given, only when that one is the best.
  std::optional<uint8_t> Acknowledge(std::optional<int> irq = std::nullopt);

  void Reset();

 private:
  std::optional<int> BestDeliverable() const;

  uint8_t request_lines_ = 0;
  uint8_t mask_ = kBiosMask;
  uint8_t in_service_ = 0;
};

}  // namespace platform
