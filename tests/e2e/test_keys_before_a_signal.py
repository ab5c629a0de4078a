"""Keys that arrived before the BBS's SIGHUP or SIGTERM: the door takes what
its line already holds before it ends, so a request whose Enter arrived is
in the log. The door runs as hosts run it on a pty (DOOR_COM1=stdio); the
host writes the caller's last keys to the pty and signals the door straight
after, half a millisecond later (as Synchronet does), or while the door is
stopped, so that the keys and the signal are pending at once."""

import os
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import Board  # noqa: E402
from callerline import door_sys  # noqa: E402
from callernode import FLAG_PROMPT, KEPT_REQUEST, MENU, NAME_ENTRY, TITLE  # noqa: E402
from doorharness import _door_binary  # noqa: E402
from hostedrun import HostedRun  # noqa: E402
from e2ecase import needs_door_and_door_sys  # noqa: E402

# Each way, this many times: the old fault lost every one of them.
ATTEMPTS = 5
END_LIMIT_S = 15


def straight_after(run, keys, sig):
    run.send(keys)
    run.proc.send_signal(sig)


def half_a_millisecond_later(run, keys, sig):
    run.send(keys)
    time.sleep(0.0005)  # the host's own gap, not a wait for the door
    run.proc.send_signal(sig)


def pending_at_once(run, keys, sig):
    run.proc.send_signal(signal.SIGSTOP)
    run.send(keys)
    run.proc.send_signal(sig)
    run.proc.send_signal(signal.SIGCONT)


WAYS = [
    ("SIGHUP straight after the keys", straight_after, signal.SIGHUP),
    ("SIGHUP half a millisecond after", half_a_millisecond_later, signal.SIGHUP),
    ("SIGHUP pending with the keys", pending_at_once, signal.SIGHUP),
    ("SIGTERM straight after the keys", straight_after, signal.SIGTERM),
]


@needs_door_and_door_sys
class KeysBeforeASignalTest(unittest.TestCase):
    def door_at_the_name_entry(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        board = Board(tmp.name, drop_path=tmp.name)
        board.write("DOOR.SYS", door_sys(rate=38400))
        env = dict(os.environ, DOOR_COM1="stdio", DOOR_CONSOLE="none", DOOR_LOG=board.path("door.log"))
        run = HostedRun([_door_binary("vorthanex"), board.config], cwd=board.dir, env=env)
        self.addCleanup(run.close)
        run.wait_for(TITLE.encode())
        run.send(b" ")
        run.wait_for(MENU.encode())
        run.send(b"1")
        run.wait_for(FLAG_PROMPT.encode())
        run.send(b"F")
        run.wait_for(NAME_ENTRY.encode())
        return board, run

    def test_request_whose_enter_arrived_before_the_signal_is_logged(self):
        for name, signal_the_door, sig in WAYS:
            for attempt in range(ATTEMPTS):
                with self.subTest(name, attempt=attempt):
                    board, run = self.door_at_the_name_entry()
                    signal_the_door(run, KEPT_REQUEST + b"\r", sig)
                    self.assertEqual(run.wait_exit(END_LIMIT_S), 0)
                    self.assertIn(KEPT_REQUEST + b"\r", board.read("flagged.dat"))
                    self.assertIn(f"end: {signal.Signals(sig).name}, exit code 0".encode(), board.read("door.log"))


if __name__ == "__main__":
    unittest.main()
