// vorthanex --help, --version and --check: the only words on the command line
// that are not the configuration file's name.
#pragma once
#include <optional>
#include <string>

// The text to print and exit 0 with, when the first argument is exactly
// "--help" (or "-h") or "--version"; otherwise nothing, and the door starts
// as always.
std::optional<std::string> CommandLineAnswer(int argc, const char* const* argv);

// The first argument is exactly "--check": the configuration file follows.
bool IsSetupCheck(int argc, const char* const* argv);
