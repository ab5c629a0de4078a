"""The sysop's terminal of any size: on fewer than 25 rows the status rows
keep the last two rows and the window gives up the blank row 20 and then
the listing's rows from 19 upward, so the prompts' row and chat's typing
line stay on the terminal; a narrow terminal loses the right-hand columns, a
large one shows the screen at the top left; a resize repaints. The screen
dump and the caller's bytes are the same whatever the size."""

import contextlib
import fcntl
import os
import signal
import struct
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from callerline import Caller, free_port  # noqa: E402
from doorharness import Door, dump_rows  # noqa: E402
from e2ecase import caller_board, needs_door_and_door_sys  # noqa: E402

MENU = "OR ENTER CHOICE:"
FLAG_PROMPT = "ONTINUE ?:"
# The window's rows in the order a short terminal gives them up.
ROWS_GIVING_WAY = list(range(20, 0, -1)) + [21, 23, 22]


def expected_terminal(dump, rows, cols):
    """The dump as a terminal of rows x cols shows it, the cursor on a row
    that is not given up (the prompts' row 22, or the title bar's row 2 on
    the terminals here)."""
    screen = dump_rows(dump)
    window = min(rows - 2, 23)
    hidden = set(ROWS_GIVING_WAY[:23 - window])
    shown = [line for row, line in enumerate(screen[:23], 1) if row not in hidden] + screen[23:25]
    lines = [line[:cols].ljust(cols) for line in shown]
    return lines + [" " * cols] * (rows - len(lines))


def resize(door, rows, cols):
    fcntl.ioctl(door._master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    with door._lock:
        door._screen.resize(rows, cols)
    door.proc.send_signal(signal.SIGWINCH)


@needs_door_and_door_sys
class ConsoleSizeTest(unittest.TestCase):
    def setUp(self):
        self.board = caller_board(self)

    @contextlib.contextmanager
    def at_menu(self, rows, cols):
        """A door on a sysop's terminal of rows x cols, its caller past the title."""
        port = free_port()
        with Door([self.board.config], cwd=self.board.dir, rows=rows, cols=cols,
                  env={"DOOR_COM1": f"listen:127.0.0.1:{port}"}) as door:
            with Caller.connect(port) as caller:
                caller.wait_for_text("Strike Any Key When ready!")
                caller.send(b" ")
                caller.wait_for_text(MENU)
                yield door, caller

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
        for rows, cols, hidden in ((25, 80, None), (24, 80, b"row 20 will not show"),
                                   (30, 100, None), (22, 70, b"rows 18-20 and columns 71-80 will not show")):
            with self.subTest(size=f"{cols}x{rows}"), self.at_menu(rows, cols) as (door, caller):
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

    def assert_status_rows_last(self, door, cols):
        """The terminal's last two rows are the status rows of a fresh dump."""
        def shown():
            status = [line[:cols].ljust(cols) for line in dump_rows(door.dump())[23:25]]
            return door.screen_lines()[-2:] == status and "Security Level" in status[1]
        deadline = time.monotonic() + 15
        while not shown():
            if time.monotonic() > deadline:
                self.fail("the status rows are not the terminal's last two\n" + door.screen_text())
            time.sleep(0.1)

    def test_small_terminals_show_the_prompt_chat_and_status_rows(self):
        for cols, rows in ((60, 20), (80, 24)):
            with self.subTest(size=f"{cols}x{rows}"), self.at_menu(rows, cols) as (door, caller):
                caller.send(b"1")
                caller.wait_for_text(FLAG_PROMPT)
                door.wait_for_text(FLAG_PROMPT)
                self.assert_status_rows_last(door, cols)
                # What the caller types at the prompt, as it is typed.
                caller.send(b"FFILE00")
                door.wait_for_text("Enter The Name of the File: FILE00")
                caller.send(b"02.ZIP\r")
                caller.wait_for_text(FLAG_PROMPT)
                door.send_key("F10")
                caller.wait_for_text("Chat mode entered..........")
                # Each Enter gives two line ends: chat scrolls at the window's foot.
                for line in range(1, 5):
                    caller.send(f"caller line {line}\r".encode())
                    door.wait_for_text(f"caller line {line}")
                    door.send(f"sysop line {line}".encode())
                    door.wait_for_text(f"sysop line {line}")
                    door.send_key("Enter")
                caller.send(b"still typing")
                door.wait_for_text("still typing")
                self.assert_status_rows_last(door, cols)
                door.send_key("Esc")
                caller.wait_for_text("Chat mode ended..........")
                caller.send(b"XQ")
                self.assertEqual(door.wait_exit(), 0)
                self.assertEqual(self.board.read("flagged.dat")[-13:], b"FILE0002.ZIP\r")


if __name__ == "__main__":
    unittest.main()
