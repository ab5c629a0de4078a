// A caller on COM1 of the virtual PC, for fixtures that need one: an
// in-memory line attached to the port, what the caller has received so far,
// and the caller's typing. It goes with the door library's fixture, which
// resets the serial driver.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <string>

#include "doorlib/serial.h"
#include "platform/line/line_open.h"
#include "platform/pc/portio.h"
#include "support/com_ports.h"
#include "support/line_memory.h"

class CallerOnCom1 {
 protected:
  void AttachCaller() {
    caller_ = std::make_shared<platform::MemoryLine>();
    test_support::AttachComLine(1, caller_);
    // The door starts only with the caller's line named; the attached line
    // is the one used.
    setenv("DOOR_COM1", "memory", 1);
  }
  static void DetachCaller() {
    unsetenv("DOOR_COM1");
    test_support::AttachComLine(1, nullptr);
  }
  // What has reached the caller by the program's next wait, which hands the
  // bytes the output operations gathered to the port.
  std::string Received() {
    PortSendGathered();
    test_support::ServiceComPorts();
    return caller_->TakeSent();
  }
  void CallerTypes(const std::string& bytes) {
    caller_->Type(bytes);
    test_support::ServiceComPorts();
  }

  std::shared_ptr<platform::MemoryLine> caller_;
};
