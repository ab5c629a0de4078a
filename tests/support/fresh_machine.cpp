#include "support/fresh_machine.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/machine.h"

namespace {

std::optional<platform::Machine>& TestMachine() {
  static std::optional<platform::Machine> machine;
  return machine;
}

class FreshMachinePerTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { TestMachine().emplace(); }
  void OnTestEnd(const ::testing::TestInfo&) override { TestMachine().reset(); }
};

// Registered before gtest_main runs the tests; gtest owns the listener.
[[maybe_unused]] const bool g_registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshMachinePerTest);
  return true;
}();

}  // namespace

namespace test_support {

void RestartMachine() {
  TestMachine().reset();
  TestMachine().emplace();
}

}  // namespace test_support
