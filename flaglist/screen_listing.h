// The log on the screen, 20 lines a page, a key after every page.
#pragma once

void ShowLogOnScreen();
