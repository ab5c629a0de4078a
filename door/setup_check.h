// vorthanex --check CONFIG: everything a session would read, looked at
// without a caller and without opening a caller's line, one line per finding.
#pragma once
#include <string>

// Runs the whole check in the current directory, as the BBS runs the door,
// and prints the findings; the exit status: 0 with no problem or warning
// (notes do not count), 1 with any.
int RunSetupCheck(const std::string& config_name);
