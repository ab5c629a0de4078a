// Every run ends by archiving the request log to flagged.bak and starting it
// afresh with the title preamble.
//
// No request may be lost on the way, even with doors flagging while this
// runs and the power failing at any moment:
// - the log stays locked (advisory, the lock the door takes around each
//   append) from the first byte copied until the fresh preamble is on the
//   disk, so nothing can land between the copy and the reset;
// - the new flagged.bak is written beside the old one under a scratch name
//   and renamed over it once it is on the disk, its directory entry too,
//   before the log is emptied: a full disk or any other failure leaves the
//   old archive and the log exactly as they were;
// - neither file is followed through a symbolic link planted at its name;
// - the log is emptied in place (same file, truncated), so a door that has
//   it open goes on appending to the file flaglist leaves behind.
#pragma once

void ArchiveAndRestartLog();
