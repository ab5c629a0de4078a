// The serial driver on the virtual PC: the UART and 8259 models of the
// platform with an in-memory caller's line on each of COM1-COM4.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "doorlib/serial.h"
#include "doorlib/session.h"
#include "doorlib_test.h"
#include "platform/line/line_open.h"
#include "platform/pc/portio.h"
#include "support/com_ports.h"
#include "support/line_memory.h"
#include "support/virtual_pc.h"

class SerialDriverTest : public DoorlibTest {
 protected:
  void SetUp() override {
    DoorlibTest::SetUp();
    for (int com = 1; com <= 4; ++com) {
      lines_[static_cast<size_t>(com - 1)] = std::make_shared<platform::MemoryLine>();
      test_support::AttachComLine(com, lines_[static_cast<size_t>(com - 1)]);
    }
  }

  void TearDown() override {
    // The lines go before the driver their interrupts reach.
    for (int com = 1; com <= 4; ++com) test_support::AttachComLine(com, nullptr);
    DoorlibTest::TearDown();
  }

  platform::MemoryLine& Line(int com) { return *lines_[static_cast<size_t>(com - 1)]; }

  static void Settle() { test_support::ServiceComPorts(); }

  // Leaves COM1 the only port with a line.
  void UseOnlyCom1() {
    for (int com = 2; com <= 4; ++com) test_support::AttachComLine(com, nullptr);
    test_support::AttachComLine(1, lines_[0]);
  }

  // Opens COM1 at 38400 8N1, as the door's start-up does.
  static void OpenCom1() {
    PortOpen(1);
    PortSetLine(38400, 8, 0, 1);
  }

  static std::string DrainRing() {
    std::string bytes;
    while (PortHasInput()) bytes.push_back(static_cast<char>(PortRead()));
    return bytes;
  }

  static uint16_t Divisor(uint16_t base) {
    const uint8_t lcr = platform::inb(base + 3);
    platform::outb(base + 3, lcr | 0x80);
    const uint16_t divisor = static_cast<uint16_t>(platform::inb(base) | (platform::inb(base + 1) << 8));
    platform::outb(base + 3, lcr);
    return divisor;
  }

  static void Send(const std::string& bytes) {
    for (char c : bytes) PortSend(static_cast<uint8_t>(c));
  }

 private:
  std::array<std::shared_ptr<platform::MemoryLine>, 4> lines_;
};
