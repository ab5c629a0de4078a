"""The door on a TCP port of its own, as the examples set it up: the systemd
socket unit and its template service run through systemd-socket-activate
(which accepts and starts one door per connection, the connection on its
standard input and output, as Accept=yes does), and the inetd line run as
inetd runs a nowait service. Each serves callers of the two-node sample
board as written, its paths moved under a scratch directory and the
installed door replaced by the built one."""

import configparser
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import header  # noqa: E402
from callerline import Caller, free_port  # noqa: E402
from doorharness import _door_binary, binary_exists  # noqa: E402

SOURCE = os.environ.get("DOOR_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
EXAMPLES = os.path.join(SOURCE, "examples")
SOCKET_ACTIVATE = shutil.which("systemd-socket-activate")
BOARD_DIR = "/srv/vorthanex"
INSTALLED_DOOR = "/usr/bin/vorthanex"
NODE1_CALLER = b"Ann Smith"


def unit(name):
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    parser.read(os.path.join(EXAMPLES, "systemd", name))
    return parser


@unittest.skipUnless(binary_exists("vorthanex"), "vorthanex is not built")
class PortServiceTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self._tmp.cleanup)
        # The sample board copied as the service's comment says, flagged.dat made empty.
        self.board = os.path.join(self._tmp.name, "srv", "vorthanex")
        shutil.copytree(EXAMPLES, self.board, ignore=shutil.ignore_patterns("demo"))
        open(os.path.join(self.board, "flagged.dat"), "wb").close()

    def local(self, text):
        return text.replace(INSTALLED_DOOR, _door_binary("vorthanex")).replace(BOARD_DIR, self.board)

    def start(self, argv, **kw):
        proc = subprocess.Popen(argv, start_new_session=True, **kw)

        def stop():
            if proc.poll() is None:
                proc.terminate()
                proc.wait(timeout=15)
        self.addCleanup(stop)
        return proc

    def flag(self, caller, request):
        """A whole session of a telnet caller: title, area 1, one request, quit."""
        caller.wait_for_raw(b"Strike Any Key When ready!")
        caller.send(b" ")
        caller.wait_for_raw(b"OR ENTER CHOICE:")
        caller.send(b"1")
        caller.wait_for_raw(b"ONTINUE ?:")
        caller.send(b"F" + request + b"\r\0XQ")  # a telnet client's Enter is CR NUL
        caller.wait_for_raw(b"Lumadex")
        caller.wait_closed()

    def flagged(self):
        with open(os.path.join(self.board, "flagged.dat"), "rb") as f:
            return f.read()

    def assert_two_callers_at_once(self, port):
        """One door a connection: two callers on the port at the same time."""
        with Caller.connect(port) as first, Caller.connect(port) as second:
            first.wait_for_raw(b"Strike Any Key When ready!")
            second.wait_for_raw(b"Strike Any Key When ready!")
            self.flag(first, b"ONE.ZIP")
            self.flag(second, b"TWO.ZIP")
        log = self.flagged()
        self.assertEqual(log.count(header("SILICON PRAIRIE,", NODE1_CALLER.decode())), 2, log)
        self.assertIn(b"ONE.ZIP\r", log)
        self.assertIn(b"TWO.ZIP\r", log)

    @unittest.skipUnless(SOCKET_ACTIVATE, "no systemd-socket-activate")
    def test_systemd_socket_unit_starts_a_door_per_connection(self):
        socket_unit, service = unit("vorthanex.socket"), unit("vorthanex@.service")
        self.assertEqual(socket_unit["Socket"]["Accept"], "yes")
        self.assertEqual(socket_unit["Socket"]["ListenStream"], "46323")
        self.assertEqual(service["Service"]["StandardInput"], "socket")
        self.assertEqual(service["Service"]["WorkingDirectory"], BOARD_DIR)
        port = free_port()
        settings = service["Service"]["Environment"].split()
        self.assertIn("DOOR_COM1=telnet:stdio", settings)
        argv = [SOCKET_ACTIVATE, "--inetd", "--accept", "--listen", f"127.0.0.1:{port}"]
        for setting in settings:
            argv += ["--setenv", setting]
        argv += self.local(service["Service"]["ExecStart"]).split()
        self.start(argv, cwd=self.local(service["Service"]["WorkingDirectory"]),
                   env={"PATH": os.environ["PATH"]}, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assert_two_callers_at_once(port)

    def test_inetd_line_runs_from_the_root_directory(self):
        with open(os.path.join(EXAMPLES, "inetd.conf")) as f:
            line = next(ln for ln in f if ln.strip() and not ln.startswith("#"))
        service, socket_type, protocol, wait, _user, program, *args = self.local(line).split()
        self.assertEqual((service, socket_type, protocol, wait), ("46323", "stream", "tcp", "nowait"))
        with socket.create_server(("127.0.0.1", 0)) as server:
            server.settimeout(15)
            port = server.getsockname()[1]
            with Caller.connect(port) as caller:
                connection, _ = server.accept()
                with connection:
                    # inetd: the connection as standard input and output, argv[0] from the line.
                    self.start(args, executable=program, cwd="/", env={"PATH": "/usr/bin:/bin"},
                               stdin=connection, stdout=connection, stderr=subprocess.DEVNULL)
                self.flag(caller, b"INETD.ZIP")
        self.assertEqual(self.flagged(), header("SILICON PRAIRIE,", NODE1_CALLER.decode()) + b"INETD.ZIP\r")


if __name__ == "__main__":
    unittest.main()
