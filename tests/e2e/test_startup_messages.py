"""What the sysop is told at start-up, from the real door on a console pty:
a caller's line that cannot be opened ends the start with a message that
names the setting and the reason, on the console (where it stays), on a
standard error kept apart and in DOOR_LOG, and no title is drawn; a door
waiting on listen: says where it waits until the caller comes."""

import os
import resource
import socket
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from callerline import Caller, free_port  # noqa: E402
from doorharness import Door, _door_binary  # noqa: E402
from e2ecase import caller_board, needs_door_and_door_sys  # noqa: E402

TITLE_PROMPT = "Strike Any Key When ready!"
UTF8 = {"LC_ALL": "C.UTF-8"}  # the console and standard error both get the glyph of FEh as UTF-8
# Every message that lists the kinds of line lists these, prefixes included.
LINE_KINDS = ("stdio, fd:N, tcp:HOST:PORT, listen:HOST:PORT, unix:PATH, or a device path such as /dev/ttyS0; "
              "any of them after telnet:, utf8: or auto:")
NOT_A_TERMINAL = "a device that is not a terminal (a serial device or pty)"


@needs_door_and_door_sys
class StartupMessagesTest(unittest.TestCase):
    def setUp(self):
        self.board = caller_board(self)

    def socket_on_a_port(self, listening):
        """A port of this test's own: listened on (so the door cannot), or only bound (so nobody answers)."""
        s = socket.socket()
        self.addCleanup(s.close)
        s.bind(("127.0.0.1", 0))
        if listening:
            s.listen(1)
        return s.getsockname()[1]

    def test_a_line_that_cannot_be_opened_is_a_startup_failure(self):
        areas = self.board.read("view.lst")
        os.mkfifo(self.board.path("fifo"))
        in_use = self.socket_on_a_port(listening=True)
        nobody = self.socket_on_a_port(listening=False)
        # DOOR_COM1, and the reason the message gives
        for line, reason in (("tpc:127.0.0.1:2323", f"no such kind of line or device ({LINE_KINDS})"),
                             ("telent:tcp:127.0.0.1:2323", f"no such kind of line or device ({LINE_KINDS})"),
                             (f"telnet:listen:127.0.0.1:{in_use}", "Address already in use"),
                             (f"tcp:127.0.0.1:{nobody}", "Connection refused"),
                             (f"tcp:127.0.0.1:{nobody + 65536}", f"port {nobody + 65536} out of range (at most 65535)"),
                             ("listen:127.0.0.1:99999", "port 99999 out of range (at most 65535)"),
                             ("unix:", "no socket path: the host passed an empty path"),
                             ("/nonexistent/ttyS0", "No such file or directory"),
                             ("view.lst", "a regular file, not a serial device, pty or socket"),
                             # the door read its own screens back as keys
                             (self.board.path("fifo"), "a FIFO, which carries one direction only"),
                             # endless NULs as keys; an end at once with nothing said
                             ("/dev/zero", NOT_A_TERMINAL), ("/dev/null", NOT_A_TERMINAL)):
            with self.subTest(line=line):
                log, stderr = self.board.path("door.log"), self.board.path("stderr")
                if os.path.exists(log):
                    os.remove(log)
                message = f"\u25a0 ERROR: Cannot open the caller's line on COM1 (DOOR_COM1={line}): {reason}"
                with Door([self.board.config], cwd=self.board.dir, stderr_path=stderr,
                          env=dict(UTF8, DOOR_COM1=line, DOOR_LOG=log)) as door:
                    self.assertEqual(door.wait_exit(), 0)
                    self.assertIn(message, "".join(door.screen_lines()), "stays on the console")
                    self.assertNotIn(TITLE_PROMPT.encode(), door.raw_output())
                    self.assertIn(b"\a\a", door.raw_output())
                    self.assertNotIn(b"Lumadex", door.raw_output(), "no sign-off without a carrier")
                with open(stderr, "rb") as f:
                    self.assertIn(message.encode(), f.read())
                with open(log, encoding="utf-8") as f:
                    start, failure, end = f.read().splitlines()
                self.assertIn(f", line COM1 {line} at 38400 bps", start)
                self.assertIn("] failure: " + message, failure)
                self.assertTrue(end.endswith("] end: start-up failure, exit code 0"), end)
        self.assertEqual(self.board.read("flagged.dat"), b"")
        self.assertEqual(self.board.read("view.lst"), areas, "a file named as the line is left alone")

    def test_messages_in_the_c_locale_on_a_terminal_write_the_cp437_square(self):
        """A BBS that runs the door on a pty in the C locale shows its caller CP437:
        the square is byte FEh in every start-up message, never its UTF-8."""
        for com1, message in (("tpc:127.0.0.1:2323", b"\xfe ERROR: Cannot open the caller's line on COM1"),
                              (None, b"\xfe ERROR: No line named for the caller on COM1: set DOOR_COM1 ("
                               + LINE_KINDS.encode() + b")!")):
            with self.subTest(com1=com1):
                env = {"LC_ALL": "C"}
                if com1:
                    env["DOOR_COM1"] = com1
                with Door([self.board.config], cwd=self.board.dir, env=env) as door:
                    self.assertEqual(door.wait_exit(), 0)
                    out = door.raw_output()
                    self.assertIn(message, out)
                    self.assertNotIn("\u25a0".encode(), out)

    def test_few_descriptors_are_named_as_the_cause_in_the_locales_square(self):
        """With a descriptor limit of a few, the configuration cannot be opened: the
        message names the cause, and the square is UTF-8 in a UTF-8 locale even
        though the locale's files could not be read."""
        named = 0
        for limit in range(4, 9):
            with self.subTest(limit=limit):
                done = subprocess.run(
                    [_door_binary("vorthanex"), self.board.config], cwd=self.board.dir,
                    env=dict(os.environ, DOOR_CONSOLE="none", **UTF8), stdin=subprocess.DEVNULL,
                    capture_output=True, timeout=30,
                    preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit)))
                if b"Unable to open file" in done.stderr:
                    named += 1
                    self.assertIn(f"\u25a0 ERROR: Unable to open file '{self.board.config}'! "
                                  "(too many open files)".encode(), done.stderr)
        self.assertGreater(named, 0, "no limit left the configuration unopened")

    def test_listen_line_says_where_it_waits_until_the_caller_comes(self):
        port = free_port()
        waiting = f"Waiting for a caller on 127.0.0.1:{port}"
        with Door([self.board.config], cwd=self.board.dir, env={"DOOR_COM1": f"listen:127.0.0.1:{port}"}) as door:
            door.wait_for_text(waiting)
            with Caller.connect(port) as caller:
                caller.wait_for_text(TITLE_PROMPT)
                door.wait_for_text(TITLE_PROMPT)
                self.assertNotIn(waiting, door.screen_text(), "the title takes the screen")
                self.assertNotIn(b"Waiting", caller.raw(), "the caller never sees it")
                caller.send(b" q")
                self.assertEqual(door.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
