"""The door as a Linux BBS starts it: on the host's pty with the caller on
standard input/output, or with the caller on a socket; a drop file in a
directory per node and a configuration file per node; settings in the
command through env, since a host may replace the whole environment. What
the sysop reads afterwards is DOOR_LOG and standard error."""

import os
import socket
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import Board, header  # noqa: E402
from callerline import Caller, door_sys, fixture, free_port, with_lines  # noqa: E402
from doorharness import Door, binary_exists, _door_binary  # noqa: E402
from hostedrun import HostedRun  # noqa: E402

TITLE_PROMPT = b"Strike Any Key When ready!"
MENU_PROMPT = b"OR ENTER CHOICE:"
FLAG_PROMPT = b"ONTINUE ?:"
CALLER_NAME = b"Marta Quill"
NO_LINE = b"\xfe ERROR: No line named for the caller on COM1: set DOOR_COM1"


@unittest.skipUnless(binary_exists("vorthanex"), "vorthanex is not built")
class UnderABbsTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self._tmp.cleanup)
        self.board = Board(self._tmp.name, log=b"")
        self.log = self.board.path("door.log")
        # What a login environment has: SHELL names a recording script that must never run.
        self.shell_record = self.board.path("shell-ran")
        self.shell = self.recorder("shell.sh", self.shell_record)

    def recorder(self, name, record):
        path = self.board.path(name)
        with open(path, "w") as f:
            f.write(f"#!/bin/sh\necho ran > '{record}'\n")
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        return path

    def node(self, number, bbs_type, files):
        """node<N>/ with its drop files and node<N>.cfg naming it."""
        directory = self.board.path(f"node{number}")
        os.makedirs(directory, exist_ok=True)
        for name, data in files.items():
            with open(os.path.join(directory, name), "wb") as f:
                f.write(data)
        self.board.write(f"node{number}.cfg", f"{bbs_type}\r\n{directory}\r\nThe Lantern Room BBS\r\n"
                         "line four\r\n0\r\n".encode())
        return f"node{number}.cfg"

    def host(self, settings, args, **kw):
        """Started as the BBS's door module does: through env with the settings
        in the command, in an environment of the host's own (no TERM)."""
        argv = ["/usr/bin/env"] + settings + [_door_binary("vorthanex")] + args
        run = HostedRun(argv, cwd=self.board.dir, env={"PATH": os.environ["PATH"], "SHELL": self.shell}, **kw)
        self.addCleanup(run.close)
        return run

    def log_lines(self):
        with open(self.log, "rb") as f:
            return f.read().decode("utf-8").splitlines()

    def assert_shell_never_ran(self):
        self.assertFalse(os.path.exists(self.shell_record), "SHELL alone must never be run")

    def test_stdio_door_on_the_hosts_pty_node_two_of_two(self):
        self.node(1, "GAP", {"DOOR.SYS": with_lines(door_sys(), {10: b"Wrong Node"})})
        config = self.node(2, "GAP", {"DOOR.SYS": with_lines(door_sys(), {4: b"2"})})
        run = self.host(["DOOR_COM1=stdio", f"DOOR_LOG={self.log}"], [config])
        run.wait_for(TITLE_PROMPT)
        run.send(b" ")
        run.wait_for(MENU_PROMPT)
        run.send(b"1")
        run.wait_for(FLAG_PROMPT)
        run.send(b"FFILE0002.ZIP\r")
        run.send(b"XQ")
        self.assertEqual(run.wait_exit(), 0)
        self.assertNotIn(b"Time Left", run.raw(), "the status line is the sysop's, never the caller's")
        self.assertEqual(self.board.read("flagged.dat"), header("PRAIRIE,", "Marta Quill") + b"FILE0002.ZIP\r")
        start, end = self.log_lines()
        self.assertRegex(start, r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4} vorthanex\[\d+\] start: node 2, "
                                r"BBS type GAP, drop files in .*/node2/, line COM1 stdio at 38400 bps, caller Marta Quill$")
        self.assertTrue(end.endswith("] end: session over, exit code 0"), end)

    def test_door32_type_0_with_a_named_line_is_remote_on_it(self):
        # As a host that runs its doors over stdio writes it: comm type 0, handle 0.
        config = self.node(3, "DOOR32", {"DOOR32.SYS": with_lines(fixture("DOOR32.SYS"), {1: b"0", 2: b"0", 3: b"0"})})
        for form in ("fd", "tcp"):
            with self.subTest(form):
                if form == "fd":
                    bbs_end, door_end = socket.socketpair()
                    run = self.host([f"DOOR_COM1=fd:{door_end.fileno()}", "DOOR_CONSOLE=none"], [config],
                                    pass_fds=(door_end.fileno(),))
                    door_end.close()
                else:  # the host's temporary server, which the door calls back
                    server = socket.create_server(("127.0.0.1", 0))
                    port = server.getsockname()[1]
                    run = self.host([f"DOOR_COM1=tcp:127.0.0.1:{port}", "DOOR_CONSOLE=none"], [config])
                    server.settimeout(15)
                    bbs_end, _ = server.accept()
                    server.close()
                with Caller(bbs_end) as caller:
                    caller.wait_for_text(TITLE_PROMPT.decode())
                    caller.send(b" q")
                    self.assertEqual(run.wait_exit(), 0)
                    caller.wait_closed()
                    self.assertIn(b"Lumadex", caller.raw())

    def test_remote_drop_file_with_no_line_named_ends_at_once(self):
        config = self.node(1, "GAP", {"DOOR.SYS": door_sys()})
        run = self.host([f"DOOR_LOG={self.log}", "TERM=xterm"], [config], stderr_apart=True)
        run.send(b"\x1bd")  # Alt+D, should the door take the pty for its console
        self.assertEqual(run.wait_exit(), 0)
        stderr = run.proc.stderr.read()
        self.assertIn(NO_LINE, stderr)
        self.assertNotIn(b"\x1b[", run.raw(), "no local console is drawn on the caller's terminal")
        self.assertNotIn(b"Time Left", run.raw() + stderr)
        self.assert_shell_never_ran()
        lines = self.log_lines()
        self.assertIn("start: node 1, BBS type GAP", lines[0])
        self.assertIn(", line COM1 (none named) at 38400 bps", lines[0])
        self.assertIn("failure: \u25a0 ERROR: No line named for the caller on COM1", lines[1])
        self.assertTrue(lines[2].endswith("end: start-up failure, exit code 0"), lines)

    def test_alt_d_runs_comspec_and_never_shell(self):
        config = self.node(1, "GAP", {"DOOR.SYS": door_sys()})
        comspec_record = self.board.path("comspec-ran")
        comspec = self.recorder("comspec.sh", comspec_record)
        for env_comspec, comspec_runs in ((None, False), (comspec, True)):
            with self.subTest(comspec=env_comspec):
                port = free_port()
                env = {"DOOR_COM1": f"listen:127.0.0.1:{port}", "SHELL": self.shell}
                if env_comspec:
                    env["COMSPEC"] = env_comspec
                with Door([config], cwd=self.board.dir, env=env) as door:
                    with Caller.connect(port) as caller:
                        caller.wait_for_text(TITLE_PROMPT.decode())
                        door.wait_for_text(TITLE_PROMPT.decode())
                        door.send_key("Alt+D")
                        # The notice stays only while an interpreter runs, so it is looked for in the bytes.
                        caller.wait_for_raw(b"Your sysop has dropped to DOS.....")
                        caller.send(b" ")
                        caller.wait_for_text(MENU_PROMPT.decode())  # the door carries on
                        caller.send(b"q")
                        self.assertEqual(door.wait_exit(), 0)
                self.assertEqual(os.path.exists(comspec_record), comspec_runs)
                self.assert_shell_never_ran()

    def test_drop_directory_holding_one_other_dorinfo(self):
        local = with_lines(fixture("DORINFO1.DEF"), {4: b"COM0", 5: b"0 BAUD,N,8,1"})
        not_found = "\u25a0 ERROR: ".encode() + self.board.path("node1").encode() + b"/DORINFO1.DEF not found!"
        for names, starts in ((["DORINFO2.DEF"], True), (["dorinfoa.def"], True),
                              (["DORINFO2.DEF", "DORINFO3.DEF"], False), ([], False)):
            with self.subTest(names):
                for old in os.listdir(self.board.path("node1")) if os.path.isdir(self.board.path("node1")) else []:
                    os.remove(os.path.join(self.board.path("node1"), old))
                config = self.node(1, "RBBS", {name: local for name in names})
                with Door([config], cwd=self.board.dir) as door:
                    if starts:
                        door.wait_for_text("Security Level:")
                        self.assertTrue(door.dump().rows()[23][1:].startswith("MARTA QUILL "))
                        door.send_key("F9")
                        self.assertEqual(door.wait_exit(), 0)
                    else:
                        self.assertEqual(door.wait_exit(), 0)
                        self.assertIn(not_found, door.raw_output())

    def test_door_log_after_a_missing_request_log(self):
        os.remove(self.board.path("flagged.dat"))
        config = self.node(1, "GAP", {"DOOR.SYS": door_sys(port="COM0:", rate=0)})
        with Door([config], cwd=self.board.dir, env={"DOOR_LOG": "door.log"}) as door:
            self.assertEqual(door.wait_exit(), 2)
        start, failure, end = self.log_lines()
        self.assertIn("start: node 1, BBS type GAP", start)
        self.assertTrue(start.endswith(", local session, caller Marta Quill"), start)
        self.assertTrue(failure.endswith("] failure: I/O error 2 (file not found): flagged.dat"), failure)
        self.assertTrue(end.endswith("] end: I/O error 2, exit code 2"), end)

    def test_startup_message_in_the_locales_charset(self):
        for locale, mark in (("C", b"\xfe"), ("POSIX", b"\xfe"), ("C.UTF-8", "\u25a0".encode())):
            with self.subTest(locale):
                result = subprocess.run([_door_binary("vorthanex")], stdin=subprocess.DEVNULL, capture_output=True,
                                        env={"PATH": os.environ["PATH"], "LC_ALL": locale}, timeout=15)
                self.assertEqual(result.returncode, 0)
                self.assertIn(mark + b" ERROR: Config file name not specified on command line!", result.stderr)


if __name__ == "__main__":
    unittest.main()
