"""A caller who stops reading and one whose line drops as the keys arrive.

A stalled caller: the door's line is one end of a socket pair with small
buffers whose other end the caller stops reading, so the door ends up
waiting to send; SIGTERM, SIGHUP and the time limit must still end it. A
hang-up at the instant of the keys: a request typed and the line closed
together still lands in the log."""

import os
import select
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import Board, listing  # noqa: E402
from callerline import door_sys, with_lines  # noqa: E402
from callernode import KEPT_REQUEST, MENU, NAME_ENTRY, TITLE, Node  # noqa: E402
from e2ecase import needs_door_and_door_sys  # noqa: E402

# A stalled end used to take a second for every byte of the sign-off (over a
# minute); the end now gets half a second. Far from both, so a slow machine
# never fails it.
END_LIMIT_S = 15
# Enough pages typed ahead to fill any socket buffer many times over.
PAGES_AHEAD = 40
SMALL_BUFFER = 4096
# Hang-ups at the instant of the keys: the old fault lost every one of them.
INSTANT_HANG_UPS = 10

BIG_AREA = [("Big Listing", "BIG,", "big.lst", listing(2000))]


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.01)


def read_until(sock, text, timeout=15):
    data = b""
    deadline = time.monotonic() + timeout
    while text not in data:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([sock], [], [], left)[0]:
            raise AssertionError(f"{text!r} never came; got {data[-200:]!r}")
        chunk = sock.recv(65536)
        if not chunk:
            raise AssertionError(f"the line closed before {text!r}")
        data += chunk
    return data


@needs_door_and_door_sys
class StalledCallerTest(unittest.TestCase):
    def start_stalled(self, minutes=42):
        """A headless door on a socket pair; returns it once it waits to send
        to a caller who has stopped reading."""
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.board = Board(tmp.name, areas=BIG_AREA, log=b"", drop_path=tmp.name)
        self.board.write("DOOR.SYS", with_lines(door_sys(rate=38400), {19: str(minutes).encode()}))
        caller, door_end = socket.socketpair()
        self.addCleanup(caller.close)
        self.addCleanup(door_end.close)
        for sock in (caller, door_end):
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, SMALL_BUFFER)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, SMALL_BUFFER)
        self.log = os.path.join(tmp.name, "door.log")
        env = dict(os.environ, DOOR_COM1=f"fd:{door_end.fileno()}", DOOR_CONSOLE="none", DOOR_LOG=self.log)
        proc = subprocess.Popen([os.path.join(os.environ["DOOR_BUILD_DIR"], "vorthanex"), self.board.config],
                                cwd=tmp.name, env=env, pass_fds=(door_end.fileno(),), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        read_until(caller, TITLE.encode())
        caller.sendall(b" ")
        read_until(caller, MENU.encode())
        caller.sendall(b"1" + b"c" * PAGES_AHEAD)  # then reads no more
        # Our copy of the door's end shows its buffers: unwritable once full.
        wait_for(lambda: not select.select([], [door_end], [], 0)[1], 15, "the door's line to fill up")
        return proc

    def ended_how(self):
        with open(self.log, "rb") as f:
            return f.read()

    def test_terminate_and_hangup_end_a_door_that_waits_to_send(self):
        for sig, how in ((signal.SIGTERM, b"end: SIGTERM"), (signal.SIGHUP, b"end: SIGHUP")):
            with self.subTest(signal=sig):
                proc = self.start_stalled()
                proc.send_signal(sig)
                self.assertEqual(proc.wait(END_LIMIT_S), 0)
                self.assertIn(how, self.ended_how())

    def test_time_limit_ends_a_door_that_waits_to_send(self):
        proc = self.start_stalled(minutes=1)
        self.assertEqual(proc.wait(60 + END_LIMIT_S), 0)
        self.assertIn(b"Sorry, your time has expired!", self.ended_how())


@needs_door_and_door_sys
class HangUpWithTheKeysTest(unittest.TestCase):
    def test_request_typed_and_line_closed_in_the_same_instant_is_kept(self):
        for attempt in range(INSTANT_HANG_UPS):
            with self.subTest(attempt=attempt):
                tmp = tempfile.TemporaryDirectory()
                self.addCleanup(tmp.cleanup)
                node = Node(os.path.join(tmp.name, "node"), console=False)
                self.addCleanup(node.close)
                node.to_flag_prompt()
                node.caller.send(b"F")
                node.caller.wait_for_text(NAME_ENTRY)
                node.caller.sock.sendall(KEPT_REQUEST + b"\r")
                node.caller.hang_up()
                self.assertEqual(node.proc.wait(END_LIMIT_S), 0)
                self.assertIn(KEPT_REQUEST, node.board.read("flagged.dat"))


if __name__ == "__main__":
    unittest.main()
