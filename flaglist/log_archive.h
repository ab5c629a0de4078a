// The archive flagged.bak: what a run took out of the log (flagged.tak),
// each line followed by CR LF. The new archive is written beside the old one
// under a scratch name and renamed over it once it is on the disk, its
// directory entry too: a full disk or any other failure leaves the old
// archive as it was, and what was taken goes back to the log. Neither file
// is followed through a symbolic link planted at its name.
#pragma once

void ArchiveTakenRequests();

// A whole run without a listing: take the log, archive it, start it afresh.
void ArchiveAndRestartLog();
