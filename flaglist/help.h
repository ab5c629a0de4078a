// flaglist --help: what the program does and where it prints.
#pragma once
#include <string>

std::string FlaglistHelpText();

// A setting as plain text: the sysop's terminal gets no control bytes from it.
std::string PrintableSetting(std::string text);
