"""Files that never end, a full disk and host paths, on the real binary: a
board file that is not a regular file is refused at open, SIGTERM ends the
door inside a long read, a write past the file-size limit ends with error 101
and leaves the log as it was, and an absolute host path works with drive C
mapped."""

import os
import resource
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import CALLER, Board  # noqa: E402
from doorharness import Door, binary_exists  # noqa: E402

FLAG_PROMPT = "ONTINUE ?:"


def start_session(door):
    door.wait_for_text("Please enter your name:")
    door.send(CALLER.encode() + b"\r")
    door.wait_for_text("Strike Any Key When ready!")
    door.send(b" ")


def has_open(pid, path):
    try:
        return any(os.path.realpath(os.path.join(f"/proc/{pid}/fd", fd)) == path
                   for fd in os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return False


@unittest.skipUnless(binary_exists("vorthanex"), "vorthanex is not built")
class HostileFilesTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self._tmp.cleanup)
        self.board = Board(self._tmp.name)

    def test_regression_config_that_never_ends_made_the_door_spin(self):
        fifo = self.board.path("door.fifo")
        os.mkfifo(fifo)
        for config in ("/dev/zero", fifo):
            with self.subTest(config=config), Door([config, "LOCAL"], cwd=self.board.dir) as door:
                self.assertEqual(door.wait_exit(), 0)
                self.assertIn(f"Unable to open file '{config}'!".encode(), door.raw_output())

    def test_regression_request_log_that_is_a_fifo_swallowed_requests(self):
        os.remove(self.board.path("flagged.dat"))
        os.mkfifo(self.board.path("flagged.dat"))
        with Door([self.board.config, "LOCAL"], cwd=self.board.dir) as door:
            door.wait_for_text("Please enter your name:")
            door.send(CALLER.encode() + b"\r")
            self.assertEqual(door.wait_exit(), 5)
            self.assertIn(b"flagged.dat", door.raw_output())

    def test_regression_board_files_that_never_end_blocked_the_door(self):
        # The area list ends the door; a heading or listing that cannot be
        # read is said, and the caller goes on.
        for name, said in (("heading.txt", "FILE0001.ZIP"), ("view.lst", None),
                           ("prairie.lst", "Sorry, area 1 cannot be shown now.")):
            with self.subTest(name=name):
                board = Board(tempfile.mkdtemp(dir=self._tmp.name), line7="yes", heading=b"x\r\n")
                os.remove(board.path(name))
                os.mkfifo(board.path(name))
                with Door([board.config, "LOCAL"], cwd=board.dir) as door:
                    door.wait_for_text("Please enter your name:")
                    door.send(CALLER.encode() + b"\r 1")  # typed ahead: the title's key, area 1
                    if said is None:
                        self.assertEqual(door.wait_exit(), 5)
                        self.assertIn(f"(file access denied): {name}".encode(), door.raw_output())
                    else:
                        door.wait_for_text(said)
                        door.send(b"q" if name == "prairie.lst" else b"xq")
                        self.assertEqual(door.wait_exit(), 0)

    def test_regression_sigterm_inside_a_read_was_not_heard(self):
        # A config of a terabyte with no line end: reading line 1 goes on for minutes.
        config = self.board.path("huge.cfg")
        with open(config, "wb") as f:
            f.truncate(1 << 40)
        with Door([config, "LOCAL"], cwd=self.board.dir) as door:
            deadline = time.monotonic() + 15
            while not has_open(door.proc.pid, os.path.realpath(config)):
                self.assertLess(time.monotonic(), deadline, "the door never opened its config")
                time.sleep(0.01)
            door.kill(signal.SIGTERM)
            self.assertEqual(door.wait_exit(), 0)

    def test_regression_file_size_limit_killed_the_door_silently(self):
        before = b"\r\n" * 1024
        self.board.write("flagged.dat", before)
        soft, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
        # The door inherits a limit that leaves room for its art file but not for a request.
        resource.setrlimit(resource.RLIMIT_FSIZE, (len(before) + 5, hard))
        try:
            door = Door([self.board.config, "LOCAL"], cwd=self.board.dir)
        finally:
            resource.setrlimit(resource.RLIMIT_FSIZE, (soft, hard))
        with door:
            start_session(door)
            door.wait_for_text("OR ENTER CHOICE:")
            door.send(b"1")
            door.wait_for_text(FLAG_PROMPT)
            door.send(b"FREQ0308.ZIP\r")
            self.assertEqual(door.wait_exit(), 101)
            self.assertIn(b"disk write error", door.raw_output())
        self.assertEqual(self.board.read("flagged.dat"), before, "no torn request")
        self.assertFalse([n for n in os.listdir(self.board.dir) if n.startswith("mybye.tmp.")])

    def test_regression_full_disk_at_start_up_left_the_scratch_art_file(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
        resource.setrlimit(resource.RLIMIT_FSIZE, (1000, hard))  # less than the art file needs
        try:
            door = Door([self.board.config, "LOCAL"], cwd=self.board.dir)
        finally:
            resource.setrlimit(resource.RLIMIT_FSIZE, (soft, hard))
        with door:
            door.wait_for_text("Please enter your name:")
            door.send(CALLER.encode() + b"\r")
            self.assertEqual(door.wait_exit(), 101)
        self.assertEqual([n for n in os.listdir(self.board.dir) if n.startswith("mybye.tmp")], [])

    def test_regression_absolute_path_failed_with_drive_c_mapped(self):
        # The door runs in C:\ and is given its config by its absolute host path.
        with Door([self.board.config, "LOCAL"], cwd=self.board.dir,
                  env={"DOOR_DRIVE_C": self.board.dir}) as door:
            start_session(door)
            door.wait_for_text("OR ENTER CHOICE:")
            door.send(b"q")
            door.wait_exit()
            self.assertNotIn(b"Unable to open file", door.raw_output())


if __name__ == "__main__":
    unittest.main()
