// Which line each COM port has. DOOR_COM1..DOOR_COM4 name it:
//   /dev/ttyS0 ...      a serial device or pty (locked while the door has
//                       it: platform/line/line_lock.h)
//   fd:N  or  fd:R,W    an inherited socket, pty, or pipe pair
//   stdio               the program's stdin and stdout
//   tcp:HOST:PORT       connect to the caller
//   unix:PATH           connect to a unix-domain stream socket (a device
//                       path that names a socket is taken the same way)
//   listen:HOST:PORT    wait for one caller, then run
//   door32              the handle the BBS passed (see SetComLineOverride)
// and any of them prefixed telnet: runs the telnet layer on it; utf8: turns
// the door's CP437 into UTF-8 for the caller and back; auto: asks the
// caller's terminal once which of the two it speaks. Prefixes go in any
// order (utf8:telnet:listen:..., telnet:utf8:..., utf8:door32). There is no
// default: a port with neither setting nor handle has no line.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/pc/line_backend.h"

namespace platform {

// The door library hands down a line the BBS opened for it (DOOR32.SYS):
// it replaces the port's configured line; DOOR_COMn=telnet:door32 adds the
// telnet layer to it, utf8:door32 the charset layer. An empty setting removes the override.
void SetComLineOverride(int com, const std::string& setting);

// The line setting in force for COM1-COM4; "" when none is named.
std::string ComLineSetting(int com);

// True when some COM port's line is the program's own stdin, stdout or
// stderr (stdio, or fd: naming 0, 1 or 2, behind any prefixes): the
// sysop's console and shell must then keep off those descriptors.
bool AnyComLineOnStandardFds();

// Opens it. A line that cannot be opened gives a line without carrier, and
// ComLineOpenError says why.
std::unique_ptr<LineBackend> OpenComLine(int com);

// Why COM1-COM4's line could not be opened, as the host said it; "" when it
// opened or was never tried.
std::string ComLineOpenError(int com);

// What the lines tell the layers above them, registered at the platform's
// start (platform/start.h): a listen: line waiting for its caller, with the
// address as written; a line handed over late that lands on the
// program's own standard descriptors, which the sysop's console must then
// leave; and a note for the sysop's log about a line that opened (a device
// left without its lock file).
struct LineReports {
  void (*waiting_for_caller)(std::string_view where) = nullptr;
  void (*on_standard_fds)() = nullptr;
  void (*note)(std::string_view text) = nullptr;
};
void SetLineReports(const LineReports& reports);

}  // namespace platform
