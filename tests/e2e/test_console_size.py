"""The sysop's terminal of any size: on fewer than 25 rows the status rows
keep the last two rows and the window gives up rows from row 23 upward, a
narrow terminal loses the right-hand columns, a large one shows the screen
at the top left; a resize repaints. The screen dump and the caller's bytes
are the same whatever the size."""

import fcntl
import os
import signal
import struct
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import Board  # noqa: E402
from callerline import FIXTURES, Caller, door_sys, free_port  # noqa: E402
from doorharness import Door, binary_exists, dump_rows  # noqa: E402

MENU = "OR ENTER CHOICE:"


def expected_terminal(dump, rows, cols):
    """The dump as a terminal of rows x cols shows it."""
    screen = dump_rows(dump)
    window = min(rows - 2, 23)
    shown = screen[:window] + [" " * 80] * (rows - 2 - window) + screen[23:25] if rows < 25 else screen
    lines = [line[:cols].ljust(cols) for line in shown]
    return lines + [" " * cols] * (rows - len(lines))


def resize(door, rows, cols):
    fcntl.ioctl(door._master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    with door._lock:
        door._screen.resize(rows, cols)
    door.proc.send_signal(signal.SIGWINCH)


@unittest.skipUnless(binary_exists("vorthanex"), "vorthanex is not built")
@unittest.skipUnless(os.path.exists(os.path.join(FIXTURES, "DOOR.SYS")), "no sample DOOR.SYS")
class ConsoleSizeTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self._tmp.cleanup)
        self.board = Board(self._tmp.name, log=b"", drop_path=self._tmp.name)
        self.board.write("DOOR.SYS", door_sys(rate=38400))

    def wait_for_terminal(self, door, rows, cols, timeout=15):
        """Until the terminal shows a fresh dump as a rows x cols terminal should."""
        deadline = time.monotonic() + timeout
        while True:
            dump = door.dump()
            want = expected_terminal(dump, rows, cols)
            if door.screen_lines() == want:
                return dump
            if time.monotonic() > deadline:
                self.assertEqual(door.screen_lines(), want)
            time.sleep(0.1)

    def test_sizes_keep_the_status_rows_and_change_neither_dump_nor_caller_bytes(self):
        seen = {}
        for rows, cols, hidden in ((25, 80, None), (24, 80, b"row 23 will not show"),
                                   (30, 100, None), (22, 70, b"rows 21-23 and columns 71-80 will not show")):
            with self.subTest(size=f"{cols}x{rows}"):
                port = free_port()
                with Door([self.board.config], cwd=self.board.dir, rows=rows, cols=cols,
                          env={"DOOR_COM1": f"listen:127.0.0.1:{port}"}) as door:
                    with Caller.connect(port) as caller:
                        caller.wait_for_text("Strike Any Key When ready!")
                        caller.send(b" ")
                        caller.wait_for_text(MENU)
                        if rows >= 24:  # fewer rows hide the prompts' row 22
                            door.wait_for_text(MENU)
                        dump = self.wait_for_terminal(door, rows, cols)
                        before_screen = door.raw_output().split(b"\x1b[", 1)[0]
                        if hidden:
                            self.assertIn(hidden, before_screen, "one plain line before the screen is taken")
                        else:
                            self.assertNotIn(b"will not show", before_screen)
                        caller.send(b"q")
                        self.assertEqual(door.wait_exit(), 0)
                        caller.wait_closed()
                        seen[(rows, cols)] = (bytes(dump), caller.raw())
        (first_dump, first_bytes), *others = seen.values()
        for dump, caller_bytes in others:
            self.assertEqual(dump_rows(dump)[:23], dump_rows(first_dump)[:23])
            self.assertEqual(caller_bytes, first_bytes)

    def test_a_resize_repaints_the_screen_for_the_new_size(self):
        port = free_port()
        with Door([self.board.config], cwd=self.board.dir, env={"DOOR_COM1": f"listen:127.0.0.1:{port}"}) as door:
            with Caller.connect(port) as caller:
                caller.wait_for_text("Strike Any Key When ready!")
                door.wait_for_text("Strike Any Key When ready!")
                self.wait_for_terminal(door, 25, 80)
                for rows, cols in ((24, 72), (30, 100), (25, 80)):
                    resize(door, rows, cols)
                    self.wait_for_terminal(door, rows, cols)
                caller.send(b" q")
                self.assertEqual(door.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
