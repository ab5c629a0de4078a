// What terminfo knows of the sysop's terminal: its key sequences and the
// strings that move the cursor, hide it and set colours.
#pragma once
#include <vector>

#include "platform/host/keydecoder.h"
#include "platform/host/terminalrenderer.h"

namespace platform {

// Loads the entry of $TERM for the terminal on fd; false when there is none.
bool LoadTerminfo(int fd);
// The loaded entry's capabilities, each one it lacks taken from the ANSI defaults.
TerminalCaps TerminfoCaps();
// The loaded entry's key sequences that begin with Esc.
std::vector<KeySequence> TerminfoKeySequences();

}  // namespace platform
