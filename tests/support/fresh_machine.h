// Every test runs on a machine of its own: a fresh platform::Machine is made
// before each test starts and dropped when it ends (fresh_machine.cpp), so no
// test sees what an earlier one left in the keyboard buffer, on the screen or
// on the drives.
#pragma once

namespace test_support {

// Drops the test's machine and starts a new one, for a test that needs the
// PC as just started part way through.
void RestartMachine();

}  // namespace test_support
