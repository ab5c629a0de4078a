// DOOR_SCREEN_DUMP=FILE: the 4000 bytes of video memory written to FILE as a
// .BIN picture (character, attribute; 160 bytes a row) at every end of the
// program and within a clock tick of SIGUSR1.
#pragma once

namespace platform {

void WriteScreenDump();  // does nothing when DOOR_SCREEN_DUMP is not set
// At start: a symbolic link at the dump's name, which is never written
// through, is said once on standard error.
void CheckScreenDumpTarget();

}  // namespace platform
