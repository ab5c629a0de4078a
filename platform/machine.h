// The one emulated PC and its DOS: the object that owns every platform
// module's state (keyboard buffer, video memory, clock, drives, printer, ...).
// A program makes one at the start of main and keeps it to the end; a test
// makes a fresh one for each test, which is a freshly started PC. There is
// never more than one at a time.
#pragma once
#include <memory>

namespace platform {

struct MachineParts;

class Machine {
 public:
  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

 private:
  std::unique_ptr<MachineParts> parts_;
};

}  // namespace platform
