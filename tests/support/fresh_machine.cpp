#include "support/fresh_machine.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/start.h"

namespace {

struct TestState {
  std::vector<std::function<std::shared_ptr<void>()>> makers;
  std::vector<std::shared_ptr<void>> beside;  // made in the makers' order
  std::optional<platform::Machine> machine;
};

TestState& Test() {
  static TestState state;
  return state;
}

void Start() {
  TestState& test = Test();
  for (const auto& make : test.makers) test.beside.push_back(make());
  test.machine.emplace();
  platform::InstallPlatformHooks();  // as the programs wire their Machine at the start
}

// The Machine first, its COM ports' lines with it; then the rest, last made first.
void Stop() {
  TestState& test = Test();
  test.machine.reset();
  while (!test.beside.empty()) test.beside.pop_back();
}

class FreshMachinePerTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { Start(); }
  void OnTestEnd(const ::testing::TestInfo&) override { Stop(); }
};

// Registered before gtest_main runs the tests; gtest owns the listener.
[[maybe_unused]] const bool g_registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshMachinePerTest);
  return true;
}();

}  // namespace

namespace test_support {

void RestartMachine() {
  Stop();
  Start();
}

void MakeFreshBesideMachine(std::function<std::shared_ptr<void>()> make) { Test().makers.push_back(std::move(make)); }

}  // namespace test_support
