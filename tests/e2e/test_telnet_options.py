"""The real door's telnet layer against a client that keeps to RFC 1143:
a client that turns the door's echo off and on again, each request sent
after the door's answer to the last, gets every request answered."""

import os
import socket
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import Board  # noqa: E402
from callerline import door_sys, free_port  # noqa: E402
from doorharness import Door  # noqa: E402
from e2ecase import needs_door_and_door_sys  # noqa: E402

IAC, SB, SE = 255, 250, 240
WILL, WONT, DO, DONT = 251, 252, 253, 254
ECHO, SGA, BINARY = 1, 3, 0


def command(verb, option):
    return bytes((IAC, verb, option))


class Negotiation:
    """Reads the door's bytes and keeps the option commands among them, in order."""

    def __init__(self, sock):
        self._sock = sock
        self._lock = threading.Condition()
        self.commands = []
        threading.Thread(target=self._read_loop, daemon=True).start()

    def _read_loop(self):
        state, verb = "data", 0
        while True:
            try:
                data = self._sock.recv(65536)
            except OSError:
                return
            if not data:
                return
            for byte in data:
                if state == "data":
                    state = "iac" if byte == IAC else "data"
                elif state == "iac":
                    state, verb = ("option", byte) if WILL <= byte <= DONT else ("sub" if byte == SB else "data", 0)
                elif state == "option":
                    with self._lock:
                        self.commands.append((verb, byte))
                        self._lock.notify_all()
                    state = "data"
                elif state == "sub":
                    state = "sub_iac" if byte == IAC else "sub"
                else:
                    state = "data" if byte == SE else "sub"

    def wait_for(self, verb, option, after, timeout=15):
        """Waits for the command past the first `after` commands; the count of commands then."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while (verb, option) not in self.commands[after:]:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"no answer {(verb, option)} after {after} commands: {self.commands}")
                self._lock.wait(left)
            return len(self.commands)


@needs_door_and_door_sys
class TelnetOptionsTest(unittest.TestCase):
    def test_a_client_toggling_echo_gets_every_answer(self):
        toggles = 20
        with tempfile.TemporaryDirectory() as tmp:
            board = Board(tmp, log=b"", drop_path=tmp)
            board.write("DOOR.SYS", door_sys(rate=38400))
            port = free_port()
            with Door([board.config], cwd=board.dir, env={"DOOR_COM1": f"telnet:listen:127.0.0.1:{port}"}) as door:
                door.wait_for_text(f"Waiting for a caller on 127.0.0.1:{port}")
                with socket.create_connection(("127.0.0.1", port), timeout=15) as sock:
                    door_says = Negotiation(sock)
                    seen = door_says.wait_for(DO, BINARY, 0)  # the last of the door's opening
                    sock.sendall(command(DO, ECHO) + command(DO, SGA) + command(DO, BINARY)
                                 + command(WILL, SGA) + command(WILL, BINARY))
                    answered = 0
                    for _ in range(toggles):
                        for request, answer in ((DONT, WONT), (DO, WILL)):
                            sock.sendall(command(request, ECHO))
                            seen = door_says.wait_for(answer, ECHO, seen)
                            answered += 1
                    self.assertEqual(answered, 2 * toggles)
                    door.wait_for_text("Strike Any Key When ready!")
                    sock.shutdown(socket.SHUT_RDWR)  # the reader's recv holds the descriptor past close()
                self.assertEqual(door.wait_exit(), 0, "the caller hung up")


if __name__ == "__main__":
    unittest.main()
