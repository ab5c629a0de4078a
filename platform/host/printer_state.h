// The printer's state, owned by platform::Machine.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/host/printer.h"

namespace platform {

struct PrinterState {
  bool open = false;
  uint16_t device_info = kDeviceInfoIsDevice;  // a character device in cooked mode, as just opened
  bool reached = false;                        // the destination was opened (or the spooler started)
  int fd = -1;                                 // the device, the file, or the spooler's standard input
  pid_t spooler = -1;
  std::string failure;  // what went wrong, in words, after a failed operation
};

}  // namespace platform
