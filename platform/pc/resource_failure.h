// A resource the program cannot run without (a thread, a descriptor,
// memory) could not be had. Thrown where it failed; the program's start
// (platform/start.h) turns it into the one-line I/O-error end.
#pragma once
#include <stdexcept>
#include <string>

namespace platform {

class ResourceFailure : public std::runtime_error {
 public:
  // what_failed names the resource ("the I/O thread of COM1"); err is its errno.
  ResourceFailure(const std::string& what_failed, int err) : std::runtime_error(what_failed), err_(err) {}
  int err() const { return err_; }

 private:
  int err_;
};

}  // namespace platform
