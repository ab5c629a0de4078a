// The log on the screen, 20 lines a page, a key after every page.
#pragma once
#include <string_view>

void ShowLogOnScreen(std::string_view log_name);
