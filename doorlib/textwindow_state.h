// Which text window the interpreter draws on.
#pragma once
#include "doorlib/textwindow.h"

struct TextWindowState {
  TextWindow* current = nullptr;  // null: the platform's video window
};
