// Every test runs on a machine of its own: a fresh platform::Machine is made
// before each test starts and dropped when it ends (fresh_machine.cpp), so no
// test sees what an earlier one left in the keyboard buffer, on the screen or
// on the drives. The layers above add their own state to it the same way
// (support/doorlib, support/door): a fresh door library and door for every
// test, so there are no reset functions.
#pragma once
#include <functional>
#include <memory>

namespace test_support {

// Drops the test's machine (and the state beside it) and starts anew, for a
// test that needs the PC as just started part way through.
void RestartMachine();

// Adds a state made fresh for each test beside the Machine: made before it,
// in the order added, and dropped after it, as the program's main keeps
// them. Called while the test program starts.
void MakeFreshBesideMachine(std::function<std::shared_ptr<void>()> make);

}  // namespace test_support
