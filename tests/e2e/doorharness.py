"""End-to-end harness: runs a door binary on a pseudo-terminal that stands in
for the sysop's console, renders what it draws with pyte, and reads the
program's screen dumps (4000 bytes: character, attribute; 160 bytes a row).

Typical use:

    with Door([cfg, "LOCAL"], cwd=tmp) as door:
        door.wait_for_text("Please enter your name:")
        door.send(b"Ann Smith\\r")
        rows = dump_rows(door.dump())
        door.send_key("F9")
        assert door.wait_exit() == 0

Python 3 standard library and pyte only.
"""

import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import threading
import time

import pyte

SCREEN_COLUMNS = 80
SCREEN_ROWS = 25
DUMP_BYTES = SCREEN_COLUMNS * SCREEN_ROWS * 2

# The keys the door and its tools know, as an xterm sends them.
KEY_SEQUENCES = {
    "F1": b"\x1bOP", "F2": b"\x1bOQ", "F3": b"\x1bOR", "F4": b"\x1bOS",
    "F5": b"\x1b[15~", "F6": b"\x1b[17~", "F7": b"\x1b[18~", "F8": b"\x1b[19~",
    "F9": b"\x1b[20~", "F10": b"\x1b[21~",
    "Home": b"\x1b[H", "End": b"\x1b[F", "PgUp": b"\x1b[5~", "PgDn": b"\x1b[6~",
    "Up": b"\x1b[A", "Down": b"\x1b[B", "Right": b"\x1b[C", "Left": b"\x1b[D",
    "Ins": b"\x1b[2~", "Del": b"\x1b[3~",
    "Esc": b"\x1b", "Enter": b"\r", "Backspace": b"\x7f",
}

# The console tells a lone Esc from the start of a sequence by a short pause
# (about 50 ms); keys sent after a lone Esc or an Alt key wait longer than that.
ESC_SETTLE_S = 0.2

# IBM code page 437 draws bytes 01h-1Fh and 7Fh as glyphs; Python's 'cp437'
# codec gives control characters for them, so those are mapped here.
_LOW_GLYPHS = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640"
               "\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191"
               "\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")
_CP437 = [bytes([b]).decode("cp437") for b in range(256)]
_CP437[0:32] = list(_LOW_GLYPHS)
_CP437[0x7F] = "\u2302"


def cp437_text(data):
    """Bytes as the PC screen shows them (byte 0 as a blank)."""
    return "".join(_CP437[b] for b in data)


class Dump(bytes):
    """A 4000-byte screen dump."""

    @classmethod
    def from_file(cls, path):
        with open(path, "rb") as f:
            data = f.read()
        if len(data) != DUMP_BYTES:
            raise AssertionError(f"{path}: {len(data)} bytes, a screen dump has {DUMP_BYTES}")
        return cls(data)

    def rows(self):
        return dump_rows(self)

    def attr(self, col, row):
        return dump_attr(self, col, row)

    def char(self, col, row):
        return self[_cell_offset(col, row)]


def _cell_offset(col, row):
    if not (1 <= col <= SCREEN_COLUMNS and 1 <= row <= SCREEN_ROWS):
        raise ValueError(f"cell ({col}, {row}) is off the screen")
    return (row - 1) * SCREEN_COLUMNS * 2 + (col - 1) * 2


def dump_rows(dump):
    """The 25 rows of a dump as text (CP437 decoded, control range as glyphs)."""
    return [cp437_text(dump[r * 160:(r + 1) * 160:2]) for r in range(SCREEN_ROWS)]


def dump_attr(dump, col, row):
    """The attribute byte of cell (col, row), both 1-based."""
    return dump[_cell_offset(col, row) + 1]


def _door_binary(program):
    build = os.environ.get("DOOR_BUILD_DIR")
    if not build:
        raise RuntimeError("DOOR_BUILD_DIR is not set (ctest sets it)")
    return os.path.join(build, program)


def binary_exists(program="vorthanex"):
    return os.access(_door_binary(program), os.X_OK)


def emulator():
    """The emulator a cross build's programs run under (qemu-user), or None."""
    return os.environ.get("DOOR_EMULATOR") or None


def pump_output(read, feed, owner):
    """Reads what a program sends until it ends: each chunk is kept in
    owner._raw and fed to its screen under owner._lock, which is notified."""
    while True:
        try:
            data = read()
        except OSError:
            data = b""
        with owner._lock:
            if not data:
                owner._closed = True
                owner._lock.notify_all()
                return
            owner._raw += data
            feed(data)
            owner._lock.notify_all()


class Door:
    """One run of a program on a pty of rows x cols, the sysop's terminal;
    standard error goes there too, or to the file stderr_path names."""

    def __init__(self, args, cwd, env=None, program="vorthanex", rows=25, cols=80, stderr_path=None):
        self._tmp = tempfile.mkdtemp(prefix="doorharness-")
        self.dump_path = os.path.join(self._tmp, "screen.bin")
        self._lock = threading.Condition()
        self._raw = bytearray()
        self._screen = pyte.Screen(cols, rows)
        self._stream = pyte.ByteStream(self._screen)
        self._closed = False

        full_env = dict(os.environ)
        full_env.pop("DOOR_CONSOLE", None)
        full_env.update({"TERM": "xterm-256color", "DOOR_SCREEN_DUMP": self.dump_path,
                         "LINES": str(rows), "COLUMNS": str(cols)})
        if env:
            full_env.update(env)

        self._master, slave = pty.openpty()
        self._stop_reading, self._reader_stopper = os.pipe()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        stderr = open(stderr_path, "wb") if stderr_path else None
        try:
            self.proc = subprocess.Popen(
                [_door_binary(program)] + [str(a) for a in args], cwd=cwd, env=full_env,
                stdin=slave, stdout=slave, stderr=stderr or slave, start_new_session=True,
                close_fds=True)
        except BaseException:
            for fd in (self._master, slave, self._stop_reading, self._reader_stopper):
                os.close(fd)
            shutil.rmtree(self._tmp, ignore_errors=True)
            raise
        finally:
            if stderr:
                stderr.close()
        os.close(slave)
        self._reader = threading.Thread(target=self._read_loop, daemon=True)
        self._reader.start()

    # --- what the program writes
    def _read_loop(self):
        def read():
            # Stoppable, so that hang_up can close the terminal with no read under way.
            ready, _, _ = select.select([self._master, self._stop_reading], [], [])
            return b"" if self._stop_reading in ready else os.read(self._master, 65536)
        pump_output(read, self._stream.feed, self)

    def screen_lines(self):
        """The rendered terminal, one string per row."""
        with self._lock:
            return list(self._screen.display)

    def screen_text(self):
        return "\n".join(self.screen_lines())

    def cursor(self):
        """The terminal cursor as (column, row), 1-based, and whether it is shown."""
        with self._lock:
            c = self._screen.cursor
            return c.x + 1, c.y + 1, not c.hidden

    def screen_attr(self, col, row):
        """pyte's character record of cell (col, row): fg, bg, bold, blink, ..."""
        with self._lock:
            return self._screen.buffer[row - 1][col - 1]

    def raw_output(self):
        with self._lock:
            return bytes(self._raw)

    def wait_until(self, predicate, timeout=15, what="condition"):
        """Waits until predicate() is true; raises with the screen shown."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                if predicate():
                    return
                left = deadline - time.monotonic()
                if left <= 0 or (self._closed and not predicate()):
                    break
                self._lock.wait(min(left, 0.5))
        raise AssertionError(f"timed out waiting for {what}\n{self._describe()}")

    def wait_for_text(self, text, timeout=15):
        self.wait_until(lambda: text in "\n".join(self._screen.display), timeout,
                        f"text {text!r} on the terminal")

    def wait_for_raw(self, data, timeout=15):
        self.wait_until(lambda: data in self._raw, timeout, f"output {data!r}")

    def _describe(self):
        lines = "\n".join(f"{i + 1:2}|{line}|" for i, line in enumerate(self._screen.display))
        state = "running" if self.proc.poll() is None else f"exited {self.proc.returncode}"
        return f"program {state}; terminal:\n{lines}\nlast raw bytes: {bytes(self._raw[-300:])!r}"

    # --- the sysop's keyboard
    def send(self, data):
        os.write(self._master, data)

    def keyboard_fd(self):
        """The pty's end the sysop's keys are written to, for a program that types them itself."""
        return self._master

    def send_key(self, name):
        if name in KEY_SEQUENCES:
            self.send(KEY_SEQUENCES[name])
            if name == "Esc":
                time.sleep(ESC_SETTLE_S)
        elif name.startswith("Alt+") and len(name) == 5 and name[4].isalpha():
            self.send(b"\x1b" + name[4].lower().encode())
            time.sleep(ESC_SETTLE_S)
        else:
            raise ValueError(f"unknown key {name!r}")

    # --- screen dumps
    def _dump_stamp(self):
        try:
            st = os.stat(self.dump_path)
            return st.st_ino, st.st_mtime_ns, st.st_size
        except FileNotFoundError:
            return None

    def dump(self, timeout=15):
        """Asks for a screen dump (SIGUSR1) and returns it once the file is new."""
        before = self._dump_stamp()
        self.proc.send_signal(signal.SIGUSR1)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            stamp = self._dump_stamp()
            if stamp is not None and stamp != before and stamp[2] == DUMP_BYTES:
                return Dump.from_file(self.dump_path)
            if self.proc.poll() is not None:
                break
            time.sleep(0.02)
        raise AssertionError(f"no fresh screen dump at {self.dump_path}\n{self._describe()}")

    def last_dump(self):
        """The dump written last (e.g. the one written at the program's end)."""
        return Dump.from_file(self.dump_path)

    def hang_up(self):
        """Closes the terminal, as a closed terminal window or a dropped ssh
        session does; the door's console then reads its hang-up."""
        os.write(self._reader_stopper, b"x")
        self._reader.join(5)
        os.close(self._master)
        self._master = None

    # --- the end
    def wait_exit(self, timeout=15):
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"program still running after {timeout} s\n"
                                 f"{self._describe()}") from None
        self._reader.join(5)
        return code

    def kill(self, sig=signal.SIGKILL):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)

    def close(self):
        if self.proc.poll() is None:
            self.kill(signal.SIGKILL)
            self.proc.wait(5)
        self._reader.join(5)
        for fd in (self._master, self._stop_reading, self._reader_stopper):
            try:
                if fd is not None:
                    os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self._tmp, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
