// The other side of a session gone: a remote caller's carrier, or the
// terminal that is a local session's console (its input at end of file or
// hung up). Either way nobody can type again, so the session ends at once
// with exit code 0 and no message, rather than when the inactivity limit
// runs out.
#pragma once

// Ends the program when that side is gone; returns otherwise.
void EndIfSessionLost();
