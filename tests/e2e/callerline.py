"""The caller's side of a door's serial line for end-to-end tests: a socket
(or any descriptor) to the door, what arrives rendered with pyte as the
caller's ANSI terminal shows it, and keys typed back.

    port = free_port()
    with Door([cfg], cwd=d, env={"DOOR_COM1": f"listen:127.0.0.1:{port}"}) as door:
        with Caller.connect(port) as caller:
            caller.wait_for_text("OR ENTER CHOICE:")
            caller.send(b"1")

Also builds the DOOR.SYS of a caller on COM1. Python 3 standard library and pyte only.
"""

import os
import socket
import threading
import time

import pyte

from doorharness import cp437_text, pump_output

# What a PC caller's ANSI terminal acts on; every other byte below 32 shows as
# its CP437 glyph, as on the door's own screen.
_ACTED_ON = {7: "\a", 8: "\b", 9: "\t", 10: "\n", 13: "\r", 27: "\x1b"}


def terminal_text(data):
    """The caller's bytes as text for pyte: CP437 glyphs and the controls it acts on."""
    return "".join(_ACTED_ON.get(b, "" if b == 0 else cp437_text(bytes([b]))) for b in data)

FIXTURES = os.path.join(os.environ.get("DOOR_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..")),
                        "tests", "fixtures", "dropfiles")


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def with_lines(data, changes):
    """The text file with lines (counted from 1) replaced, line ends kept."""
    lines = data.split(b"\r\n")
    for number, text in changes.items():
        lines[number - 1] = text
    return b"\r\n".join(lines)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def door_sys(port="COM1:", rate=38400, ansi=True):
    """The sample DOOR.SYS with the caller on the given port at the given rate."""
    with open(os.path.join(FIXTURES, "DOOR.SYS"), "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[0] = port.encode()
    lines[1] = str(rate).encode()
    lines[19] = b"GR" if ansi else b"NG"
    return b"\r\n".join(lines)


class Caller:
    """The caller's terminal on one end of the line: cols x rows, CP437."""

    def __init__(self, sock, rows=25, cols=80):
        self.sock = sock
        self._lock = threading.Condition()
        self._raw = bytearray()
        self._screen = pyte.Screen(cols, rows)
        self._stream = pyte.Stream(self._screen)
        self._closed = False
        self._reader = threading.Thread(target=self._read_loop, daemon=True)
        self._reader.start()

    @classmethod
    def connect(cls, port, timeout=15, **kw):
        """Calls a door that listens on the port, retrying until it listens."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                return cls(socket.create_connection(("127.0.0.1", port), timeout=timeout), **kw)
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)

    def _read_loop(self):
        pump_output(lambda: self.sock.recv(65536), lambda data: self._stream.feed(terminal_text(data)), self)

    def send(self, data):
        self.sock.sendall(data)

    def raw(self):
        with self._lock:
            return bytes(self._raw)

    def screen_lines(self):
        with self._lock:
            return list(self._screen.display)

    def wait_until(self, predicate, timeout=15, what="condition"):
        deadline = time.monotonic() + timeout
        with self._lock:
            while not predicate():
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"caller: timed out waiting for {what}; screen:\n"
                                         + "\n".join(self._screen.display))
                self._lock.wait(left)

    def clear_screen_copy(self):
        """Blanks the caller's screen copy, so the next wait sees only new text."""
        with self._lock:
            self._screen.reset()

    def wait_for_text(self, text, timeout=15):
        self.wait_until(lambda: any(text in line for line in self._screen.display), timeout, repr(text))

    def wait_for_raw(self, data, timeout=15):
        self.wait_until(lambda: data in self._raw, timeout, repr(data))

    def wait_closed(self, timeout=15):
        """Waits until the door's end of the line has closed."""
        self.wait_until(lambda: self._closed, timeout, "the line to close")

    def hang_up(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()

    def close(self):
        self.hang_up()
        self._reader.join(timeout=5)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
