// The door library, as loaded into the program: the object that owns every
// module's state (the session record, the driver state, the interpreter's,
// the status line's, the key wait's, chat's and the shell's, the text
// window in use). main makes one beside its platform::Machine and keeps it
// to the end; a test makes a fresh one for each test, which is the library
// just loaded. There is never more than one at a time.
#pragma once
#include <memory>

struct DoorLibraryParts;

class DoorLibrary {
 public:
  DoorLibrary();
  ~DoorLibrary();
  DoorLibrary(const DoorLibrary&) = delete;
  DoorLibrary& operator=(const DoorLibrary&) = delete;

 private:
  std::unique_ptr<DoorLibraryParts> parts_;
};
