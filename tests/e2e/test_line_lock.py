"""One door to a serial line: a door on a device (a pty standing in for a
modem's line) holds its UUCP lock file while it runs, a second door started
on the same device is a start-up failure naming DOOR_COM1 and the first
door's process id, a lock left by a process that has ended is taken over,
and the lock goes when the door ends, by a signal too."""

import os
import pty
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorharness import Door  # noqa: E402
from test_remote import PtyCaller  # noqa: E402
from e2ecase import caller_board, needs_door_and_door_sys  # noqa: E402

TITLE_PROMPT = "Strike Any Key When ready!"


def lock_text(pid):
    return b"%10d\n" % pid


def ended_process_id():
    """The id of a process that has ended (and been reaped)."""
    pid = os.fork()
    if pid == 0:
        os._exit(0)
    os.waitpid(pid, 0)
    return pid


@needs_door_and_door_sys
class LineLockTest(unittest.TestCase):
    def setUp(self):
        self.board = caller_board(self)
        self.locks = self.board.path("locks")
        os.mkdir(self.locks)
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        self.device = os.ttyname(slave)
        self.caller = PtyCaller(master)
        self.lock = os.path.join(self.locks, "LCK.." + self.device[len("/dev/"):].replace("/", "_"))
        self.env = {"DOOR_COM1": self.device, "DOOR_LOCK_DIR": self.locks, "LC_ALL": "C.UTF-8"}

    def read_lock(self):
        with open(self.lock, "rb") as f:
            return f.read()

    def test_a_second_door_on_the_line_is_told_who_has_it(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                with open(self.lock, "wb") as f:
                    f.write(lock_text(ended_process_id()))  # left by a door killed outright
                with Door([self.board.config], cwd=self.board.dir, env=self.env) as first:
                    first.wait_for_text(TITLE_PROMPT)
                    self.assertEqual(self.read_lock(), lock_text(first.proc.pid), "taken over")
                    with Door([self.board.config], cwd=self.board.dir, env=self.env) as second:
                        self.assertEqual(second.wait_exit(), 0)
                        message = (f"\u25a0 ERROR: Cannot open the caller's line on COM1 (DOOR_COM1={self.device}): "
                                   f"in use by process {first.proc.pid} (lock file {self.lock})!")
                        self.assertIn(message, "".join(second.screen_lines()))
                        self.assertNotIn(TITLE_PROMPT, second.screen_text())
                    self.assertEqual(self.read_lock(), lock_text(first.proc.pid), "the second door left it alone")
                    first.kill(sig)
                    self.assertEqual(first.wait_exit(), 0)
                self.assertFalse(os.path.lexists(self.lock), "gone with the door")

    def test_without_a_lock_directory_the_door_runs_and_logs_why(self):
        missing = self.board.path("no-such-dir")
        log = self.board.path("door.log")
        env = dict(self.env, DOOR_LOCK_DIR=missing, DOOR_LOG=log)
        with Door([self.board.config], cwd=self.board.dir, env=env) as door:
            self.caller.wait_for_text(TITLE_PROMPT)
            door.kill(signal.SIGTERM)
            self.assertEqual(door.wait_exit(), 0)
        with open(log, encoding="utf-8") as f:
            self.assertIn(f"line COM1: no lock file for {self.device} ({missing}: No such file or directory)", f.read())


if __name__ == "__main__":
    unittest.main()
