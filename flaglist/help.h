// flaglist --help: what the program does and where it prints.
#pragma once
#include <string>

std::string FlaglistHelpText();
