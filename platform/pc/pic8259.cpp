// The 8259 interrupt controller's ports, priorities and end of interrupt.
#include "platform/pc/pic8259.h"

namespace platform {

namespace {
constexpr uint8_t kNonSpecificEoi = 0x20;
constexpr uint8_t kSpecificEoi = 0x60;  // 60h + IRQ
}  // namespace

void IrqLine::Set(bool high) const {
  if (pic_ != nullptr) pic_->SetRequestLine(irq_, high);
}

void Pic8259::SetRequestLine(int irq, bool high) {
  const uint8_t bit = static_cast<uint8_t>(1u << irq);
  request_lines_ = high ? (request_lines_ | bit) : (request_lines_ & ~bit);
}

uint8_t Pic8259::ReadCommand() const { return request_lines_; }

void Pic8259::WriteCommand(uint8_t value) {
  if (value == kNonSpecificEoi) {
    // Clears the highest-priority bit in service.
    for (int irq = 0; irq < 8; ++irq) {
      if (in_service_ & (1u << irq)) {
        in_service_ &= static_cast<uint8_t>(~(1u << irq));
        break;
      }
    }
  } else if ((value & 0xF8) == kSpecificEoi) {
    in_service_ &= static_cast<uint8_t>(~(1u << (value & 7)));
  }
  // Initialisation and other command words: the BIOS set-up stays.
}

uint8_t Pic8259::InService() const { return in_service_; }

uint8_t Pic8259::ReadMask() const { return mask_; }

void Pic8259::WriteMask(uint8_t value) { mask_ = value; }

bool Pic8259::HasDeliverable(std::optional<int> irq) const {
  const auto best = BestDeliverable();
  return best.has_value() && (!irq || *best == *irq);
}

std::optional<uint8_t> Pic8259::Acknowledge(std::optional<int> only) {
  const auto irq = BestDeliverable();
  if (!irq || (only && *irq != *only)) return std::nullopt;
  in_service_ |= static_cast<uint8_t>(1u << *irq);
  return static_cast<uint8_t>(kVectorBase + *irq);
}

void Pic8259::Reset() {
  request_lines_ = 0;
  mask_ = kBiosMask;
  in_service_ = 0;
}

std::optional<int> Pic8259::BestDeliverable() const {
  const uint8_t pending = request_lines_ & static_cast<uint8_t>(~mask_);
  for (int irq = 0; irq < 8; ++irq) {
    const uint8_t bit = static_cast<uint8_t>(1u << irq);
    if (in_service_ & bit) return std::nullopt;  // it and everything below wait
    if (pending & bit) return irq;
  }
  return std::nullopt;
}

}  // namespace platform
