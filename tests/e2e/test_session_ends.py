"""The door's other ends, on the real binary: a missing request log or area
list stops it with exit code 2 and a line naming the file, while a missing
listing or heading file is said, logged in DOOR_LOG, and the caller stays;
a hang-up mid-listing keeps every request typed so far; a remote session
runs under a stack limit no thread could be started with."""

import os
import resource
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import CALLER, Board, header  # noqa: E402
from callerline import door_sys  # noqa: E402
from doorharness import Door, binary_exists, emulator  # noqa: E402


def elf_class(path):
    """32 or 64: the word size the program was built for (not the host's)."""
    with open(path, "rb") as program:
        return {1: 32, 2: 64}[program.read(5)[4]]


def start_session(door, through_title=True):
    door.wait_for_text("Please enter your name:")
    door.send(CALLER.encode() + b"\r")
    if through_title:
        door.wait_for_text("Strike Any Key When ready!")
        door.send(b" ")


@unittest.skipUnless(binary_exists("vorthanex"), "vorthanex is not built")
class SessionEndsTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self._tmp.cleanup)

    def assert_ends_naming(self, door, name):
        self.assertEqual(door.wait_exit(), 2)
        self.assertIn(name.encode(), door.raw_output())

    def test_missing_request_log_ends_before_the_title_and_is_not_created(self):
        board = Board(self._tmp.name, log=None)
        with Door([board.config, "LOCAL"], cwd=board.dir) as door:
            start_session(door, through_title=False)
            self.assert_ends_naming(door, "flagged.dat")
            self.assertNotIn(b"Strike Any Key", door.raw_output())
        self.assertFalse(board.exists("flagged.dat"))
        self.assertFalse(board.exists("mybye.tmp"), "every end takes the art file away")

    def test_missing_area_list_ends_with_file_not_found(self):
        board = Board(self._tmp.name)
        os.remove(board.path("view.lst"))
        with Door([board.config, "LOCAL"], cwd=board.dir) as door:
            start_session(door)
            self.assert_ends_naming(door, "view.lst")

    def test_missing_listing_or_heading_is_said_and_logged_and_the_caller_stays(self):
        board = Board(self._tmp.name, line7="yes", heading=None)
        os.remove(board.path("nightowl.lst"))
        log = board.path("door.log")
        with Door([board.config, "LOCAL"], cwd=board.dir, env={"DOOR_LOG": log}) as door:
            start_session(door, through_title=False)
            door.wait_for_text("Strike Any Key When ready!")
            self.assertIn("This Door is designed for the Purpose", door.screen_text(), "the built-in text")
            door.send(b" ")
            door.wait_for_text("OR ENTER CHOICE:")
            door.send(b"2")
            door.wait_for_text("Sorry, area 2 cannot be shown now. Please choose another.")
            door.send(b"1")
            door.wait_for_text("FILE0001.ZIP")
            door.send(b"x")
            door.wait_for_text("OR ENTER CHOICE:")
            door.send(b"q")
            self.assertEqual(door.wait_exit(), 0)
        with open(log, encoding="utf-8") as f:
            logged = f.read()
        self.assertIn("failure: heading.txt cannot be shown: file not found", logged)
        self.assertIn("failure: area 2 cannot be shown: view.lst, area 2: nightowl.lst: file not found", logged)
        self.assertTrue(logged.rstrip().endswith("end: session over, exit code 0"), logged)

    @unittest.skipIf(emulator(), "qemu-user's own threads take their stacks from the same limit: "
                     "the emulator aborts before the door starts")
    def test_remote_session_needs_no_thread_of_its_own(self):
        board = Board(self._tmp.name, drop_path=self._tmp.name)
        board.write("DOOR.SYS", door_sys(rate=38400))
        # A thread's stack is as large as the stack limit: one this large
        # cannot be mapped, as under a tight address-space limit. A 32-bit
        # process reads a limit past 4 GiB as none at all; three quarters of
        # its address space leave no room for that stack beside the main one.
        # The line is an event source of the program's one thread: the
        # session runs, and ends when its caller (stdin at its end) has gone.
        binary = os.path.join(os.environ["DOOR_BUILD_DIR"], "vorthanex")
        huge = 1 << 42 if elf_class(binary) == 64 else 3 << 30

        def limit_stacks():
            resource.setrlimit(resource.RLIMIT_STACK, (huge, huge))

        env = dict(os.environ, DOOR_COM1="stdio", DOOR_CONSOLE="none")
        proc = subprocess.run([binary, board.config],
                              cwd=board.dir, env=env, preexec_fn=limit_stacks, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=15)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertNotIn(b"I/O error", proc.stderr)

    def test_hang_up_mid_listing_keeps_the_requests_typed_so_far(self):
        board = Board(self._tmp.name)
        with Door([board.config, "LOCAL"], cwd=board.dir) as door:
            start_session(door)
            door.wait_for_text("OR ENTER CHOICE:")
            door.send(b"1")
            door.wait_for_text("<F>lag file")
            door.send(b"FFILE0003.ZIP\rC")
            door.wait_for_text("FILE0020.ZIP")
            door.send(b"FHALF")
            deadline = time.monotonic() + 15
            while b"FILE0003" not in board.read("flagged.dat") and time.monotonic() < deadline:
                time.sleep(0.05)
            door.kill(signal.SIGHUP)
            self.assertEqual(door.wait_exit(), 0)
        self.assertEqual(board.read("flagged.dat"), header("PRAIRIE,") + b"FILE0003.ZIP\r")


if __name__ == "__main__":
    unittest.main()
