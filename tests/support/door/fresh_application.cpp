// The door's tests: a fresh RequestSession for every test, beside its Machine.
#include "door/request_session.h"
#include "support/fresh_machine.h"

namespace {

[[maybe_unused]] const bool g_registered = [] {
  test_support::MakeFreshBesideMachine([] { return std::make_shared<DoorApplication>(); });
  return true;
}();

}  // namespace
