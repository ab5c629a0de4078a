"""A caller on the door's serial line: over a socket the door listens on,
over a socketpair handed down as fd:N, over a pty standing in for a serial
device, and through Debian's telnet client with the telnet layer on. The
caller's screen must show what the sysop's shows, and a dropped line ends
the door at once with everything flagged so far in the log."""

import contextlib
import functools
import os
import pty
import socket
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

import pyte

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doorharness  # noqa: E402
from boardfixture import Board, header  # noqa: E402
from callerline import FIXTURES, Caller, door_sys, free_port, terminal_text  # noqa: E402
from doorharness import Door  # noqa: E402
from e2ecase import caller_board, needs_door_and_door_sys  # noqa: E402

CALLER_NAME = "Marta Quill"
FLAG_PROMPT = "<F>lag file, E<X>IT or <C>ONTINUE ?:"


@contextlib.contextmanager
def handing_down(fd):
    """Starts the door with this descriptor open in it."""
    original = doorharness.subprocess.Popen
    doorharness.subprocess.Popen = functools.partial(original, pass_fds=(fd,))
    try:
        yield
    finally:
        doorharness.subprocess.Popen = original


def window_rows(lines):
    """Rows 1-23, the application's window, without trailing blanks."""
    return [line.rstrip() for line in lines[:23]]


@needs_door_and_door_sys
class RemoteCallerTest(unittest.TestCase):
    def setUp(self):
        self.board = caller_board(self)

    def wait_for_log(self, data, timeout=15):
        deadline = time.monotonic() + timeout
        while data not in self.board.read("flagged.dat"):
            self.assertLess(time.monotonic(), deadline, f"{data!r} never reached flagged.dat")
            time.sleep(0.02)

    def assert_caller_sees_the_local_window(self, door, caller, text):
        caller.wait_for_text(text)
        door.wait_for_text(text)
        self.assertEqual(window_rows(caller.screen_lines()), window_rows(door.dump().rows()))

    def test_caller_on_a_socket_sees_the_local_window_through_a_session(self):
        port = free_port()
        with Door([self.board.config], cwd=self.board.dir, env={"DOOR_COM1": f"listen:127.0.0.1:{port}"}) as door:
            with Caller.connect(port) as caller:
                self.assert_caller_sees_the_local_window(door, caller, "Strike Any Key When ready!")
                caller.send(b" ")
                self.assert_caller_sees_the_local_window(door, caller, "OR ENTER CHOICE:")
                caller.send(b"1")
                self.assert_caller_sees_the_local_window(door, caller, FLAG_PROMPT)
                caller.send(b"fFILE0002.ZIP\r")
                caller.send(b"x")
                caller.wait_for_text("OR ENTER CHOICE:")
                caller.send(b"q")
                self.assertEqual(door.wait_exit(), 0)
                caller.wait_closed()
                self.assertIn(b"Lumadex", caller.raw(), "the sign-off reaches the caller before the door ends")
        self.assertEqual(self.board.read("flagged.dat"), header("PRAIRIE,", CALLER_NAME) + b"FILE0002.ZIP\r")

    def test_caller_behind_a_unix_socket_the_host_listens_on(self):
        # A host's unix-socket chain: DOOR_COM1 names the socket, as unix:PATH
        # or as the bare path, with the layers in front as on any line.
        path = os.path.join(self.board.dir, "node1.sock")
        for setting, utf8 in ((f"unix:{path}", False), (path, False), (f"utf8:unix:{path}", True)):
            if os.path.exists(path):
                os.remove(path)
            with self.subTest(setting), socket.socket(socket.AF_UNIX) as server:
                server.bind(path)
                server.listen(1)
                server.settimeout(15)
                with Door([self.board.config], cwd=self.board.dir, env={"DOOR_COM1": setting}) as door:
                    host_end, _ = server.accept()
                    with Caller(host_end) as caller:
                        caller.wait_for_raw(b"Strike Any Key When ready!")
                        # The title's blocks, as the bytes of their glyphs or in UTF-8.
                        self.assertEqual("\u2588".encode() in caller.raw(), utf8)
                        caller.send(b" 1")
                        caller.wait_for_text(FLAG_PROMPT)
                        caller.send(b"fFILE0002.ZIP\rxq")
                        self.assertEqual(door.wait_exit(), 0)
                        caller.wait_closed()
                        self.assertIn(b"Lumadex", caller.raw())
                self.assertEqual(self.board.read("flagged.dat"), header("PRAIRIE,", CALLER_NAME) + b"FILE0002.ZIP\r")
                self.board.write("flagged.dat", b"")

    def test_carrier_drop_in_a_listing_ends_the_door_with_the_requests_so_far(self):
        door_end, caller_end = socket.socketpair()
        with door_end, caller_end:
            with handing_down(door_end.fileno()):
                door = Door([self.board.config], cwd=self.board.dir,
                            env={"DOOR_COM1": f"fd:{door_end.fileno()}"})
            with door:
                door_end.close()
                caller = Caller(caller_end)
                caller.wait_for_text("Strike Any Key When ready!")
                caller.send(b" 1")
                caller.wait_for_text(FLAG_PROMPT)
                caller.send(b"FFILE0003.ZIP\r")
                self.wait_for_log(b"FILE0003.ZIP")
                # The caller's modem drops while the next page is on its way.
                caller.send(b"C")
                caller_end.shutdown(socket.SHUT_WR)
                self.assertEqual(door.wait_exit(), 0)
                caller.wait_closed()
                self.assertNotIn(b"Lumadex", caller.raw(), "nothing is sent once the carrier is gone")
        self.assertEqual(self.board.read("flagged.dat"), header("PRAIRIE,", CALLER_NAME) + b"FILE0003.ZIP\r")

    def test_door32_handle_on_standard_input_keeps_the_console_off_it(self):
        # A BBS that runs the door on the caller's terminal and passes it as
        # handle 0: the sysop's screen and keys must not be the caller's.
        board = Board(self.board.dir, log=b"", drop_path=self.board.dir, bbs_type="DOOR32")
        with open(os.path.join(FIXTURES, "DOOR32.SYS"), "rb") as f:
            lines = f.read().split(b"\r\n")
        lines[0], lines[1] = b"1", b"0"
        board.write("DOOR32.SYS", b"\r\n".join(lines))
        with Door([board.config], cwd=board.dir) as door:
            door.wait_for_raw(b"Strike Any Key When ready!")
            door.send(b" ")
            door.wait_for_raw(b"OR ENTER CHOICE:")
            self.assertNotIn(b"Time Left", door.raw_output(), "the status line is the sysop's")
            door.send(b"q")
            self.assertEqual(door.wait_exit(), 0)

    def test_caller_on_a_terminal_through_stdio(self):
        # The caller's terminal handed over as stdin/stdout: each key reaches
        # the door as typed (no line editing, Enter as CR), and the door
        # leaves the terminal in the modes it found.
        with Door([self.board.config], cwd=self.board.dir, env={"DOOR_COM1": "stdio"}) as door:
            door.wait_for_raw(b"Strike Any Key When ready!")
            modes = termios.tcgetattr(door._master)
            door.send(b" ")
            door.wait_for_raw(b"OR ENTER CHOICE:")
            door.send(b"1")
            door.wait_for_raw(b"ONTINUE ?:")
            door.send(b"FTTY.ZIP\r")
            self.wait_for_log(b"TTY.ZIP\r")
            door.send(b"XQ")
            self.assertEqual(door.wait_exit(), 0)
            after = termios.tcgetattr(door._master)
        self.assertFalse(modes[3] & (termios.ICANON | termios.ECHO), "raw while the caller is on it")
        self.assertTrue(after[3] & termios.ICANON and after[3] & termios.ECHO, "cooked again after the door")

    def test_pty_as_the_serial_device(self):
        master, slave = pty.openpty()
        device = os.ttyname(slave)
        try:
            with Door([self.board.config], cwd=self.board.dir, env={"DOOR_COM1": device}) as door:
                caller = PtyCaller(master)
                caller.wait_for_text("Strike Any Key When ready!")
                os.write(master, b" ")
                caller.wait_for_text("OR ENTER CHOICE:")
                self.assertEqual(window_rows(caller.screen_lines()), window_rows(door.dump().rows()))
                os.write(master, b"q")
                self.assertEqual(door.wait_exit(), 0)
        finally:
            os.close(slave)
            os.close(master)


class PtyCaller:
    """Renders what arrives on a pty master (CP437) with pyte."""

    def __init__(self, fd, rows=25, cols=80):
        self._fd = fd
        self._lock = threading.Condition()
        self._screen = pyte.Screen(cols, rows)
        self._stream = pyte.Stream(self._screen)
        self.raw = bytearray()
        threading.Thread(target=self._read_loop, daemon=True).start()

    def _read_loop(self):
        while True:
            try:
                data = os.read(self._fd, 65536)
            except OSError:
                return
            if not data:
                return
            with self._lock:
                self.raw += data
                self._stream.feed(terminal_text(data))
                self._lock.notify_all()

    def screen_lines(self):
        with self._lock:
            return list(self._screen.display)

    def shows(self, text):
        with self._lock:
            return any(text in line for line in self._screen.display)

    def wait_for_text(self, text, timeout=15):
        deadline = time.monotonic() + timeout
        with self._lock:
            while not any(text in line for line in self._screen.display):
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"timed out waiting for {text!r}; screen:\n" + "\n".join(self._screen.display))
                self._lock.wait(left)


@needs_door_and_door_sys
@unittest.skipUnless(os.access("/usr/bin/telnet", os.X_OK), "no telnet client")
class TelnetClientTest(unittest.TestCase):
    def test_a_real_telnet_client_runs_a_session(self):
        with tempfile.TemporaryDirectory() as tmp:
            board = Board(tmp, log=b"", drop_path=tmp)
            board.write("DOOR.SYS", door_sys(rate=38400))
            port = free_port()
            env = {"DOOR_COM1": f"telnet:listen:127.0.0.1:{port}"}
            with Door([board.config], cwd=board.dir, env=env) as door:
                master, slave = pty.openpty()
                client = None
                deadline = time.monotonic() + 15
                caller = PtyCaller(master)
                try:
                    # The door takes one caller only: a client that got in is
                    # never killed for being slow; one that was refused (the
                    # door not listening yet) has ended, and another is started.
                    while True:
                        client = subprocess.Popen(["/usr/bin/telnet", "127.0.0.1", str(port)],
                                                  stdin=slave, stdout=slave, stderr=slave, start_new_session=True)
                        while (client.poll() is None and not caller.shows("Strike Any Key When ready!")
                               and time.monotonic() < deadline):
                            time.sleep(0.05)
                        if client.poll() is None:
                            break
                        self.assertLess(time.monotonic(), deadline, "the door never took the telnet client")
                        time.sleep(0.1)
                    caller.wait_for_text("Strike Any Key When ready!")
                    os.write(master, b" ")
                    caller.wait_for_text("OR ENTER CHOICE:")
                    os.write(master, b"1")
                    caller.wait_for_text(FLAG_PROMPT)
                    os.write(master, b"FTEL.ZIP\r")  # Enter: the client sends CR NUL or CR LF
                    os.write(master, b"X")
                    caller.wait_for_text("OR ENTER CHOICE:")
                    os.write(master, b"Q")
                    self.assertEqual(door.wait_exit(), 0)
                    client.wait(timeout=15)
                finally:
                    if client and client.poll() is None:
                        client.kill()
                        client.wait()
                    os.close(slave)
                    os.close(master)
            self.assertEqual(board.read("flagged.dat"), header("PRAIRIE,", CALLER_NAME) + b"TEL.ZIP\r")


if __name__ == "__main__":
    unittest.main()
