// The door library's tests and the door's: a fresh DoorLibrary for every
// test, beside its Machine.
#include "doorlib/library.h"
#include "support/fresh_machine.h"

namespace {

[[maybe_unused]] const bool g_registered = [] {
  test_support::MakeFreshBesideMachine([] { return std::make_shared<DoorLibrary>(); });
  return true;
}();

}  // namespace
