"""vorthanex --check CONFIG on the real binary, run in the door directory as a
BBS runs the door: a board as it should be gives only notes and exit 0, each
sysop's mistake one line naming the file, the line and the fix and exit 1,
and the check opens no caller's line and leaves every file as it was."""

import os
import socket
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import Board  # noqa: E402
from callerline import door_sys, fixture, free_port  # noqa: E402
from doorharness import _door_binary  # noqa: E402
from e2ecase import needs_door_and_door_sys  # noqa: E402


def snapshot(directory):
    """Every file under the directory with its bytes and mode."""
    files = {}
    for root, _, names in os.walk(directory):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, directory)] = (f.read(), os.stat(path).st_mode)
    return files


@needs_door_and_door_sys
class SetupCheckTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self._tmp.cleanup)
        self.new_board()

    def new_board(self):
        """A door directory and a drop directory of their own, the drop directory empty."""
        top = tempfile.mkdtemp(dir=self._tmp.name)
        self.drop = os.path.join(top, "drop")
        os.mkdir(self.drop)
        os.mkdir(os.path.join(top, "door"))
        self.board = Board(os.path.join(top, "door"), drop_path=self.drop)

    def check(self, env=None, config=None):
        full_env = {k: v for k, v in os.environ.items() if not k.startswith("DOOR_")}
        full_env.update(env or {})
        return subprocess.run([_door_binary("vorthanex"), "--check", config or "door.cfg"],
                              cwd=self.board.dir, env=full_env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=30)

    def findings(self, done):
        lines = done.stdout.decode("latin-1").splitlines()
        self.assertTrue(lines and lines[-1].startswith("vorthanex --check: "), done.stdout)
        return lines[:-1]

    def test_a_sound_board_between_calls_has_only_a_note_and_nothing_is_touched(self):
        port = free_port()
        log = os.path.join(self._tmp.name, "door.log")
        before = snapshot(self._tmp.name)
        done = self.check({"DOOR_COM1": f"telnet:listen:127.0.0.1:{port}", "DOOR_LOG": log})
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertEqual(self.findings(done),
                         [f"door.cfg:2: note: no DOOR.SYS in {self.drop}/ now, which is normal between calls: "
                          "the BBS writes one for each caller."])
        self.assertEqual(done.stdout.splitlines()[-1], b"vorthanex --check: no problems found")
        self.assertEqual(done.stderr, b"")
        self.assertEqual(snapshot(self._tmp.name), before, "nothing written, created or removed")
        with socket.socket() as s:
            self.assertNotEqual(s.connect_ex(("127.0.0.1", port)), 0, "nobody listens")

        with open(os.path.join(self.drop, "DOOR.SYS"), "wb") as f:
            f.write(door_sys(rate=38400))
        done = self.check({"DOOR_COM1": "stdio"})
        self.assertEqual((done.returncode, self.findings(done)), (0, []))

    def test_each_mistake_is_one_line_naming_the_file_the_line_and_the_fix(self):
        door32 = fixture("DOOR32.SYS")
        cases = (
            # (what the sysop did, the board change, environment, expected line)
            ("line 1 misspelt", lambda b: b.write("door.cfg", b"DOORSYS\r\n" + b.read("door.cfg").split(b"\r\n", 1)[1]),
             {}, "door.cfg:1: problem: the BBS type 'DOORSYS' is not one the door reads. Fix: set line 1 to one of "
             "GAP (DOOR.SYS), PCB (PCBOARD.SYS), SF (SFDOORS.DAT), RBBS (DORINFO1.DEF), WC (CALLINFO.BBS), "
             "TRITEL (TRITEL.SYS), DOOR32 (DOOR32.SYS), WWIV (CHAIN.TXT)."),
            ("another type's drop file", lambda b: self.drop_file("door32.sys", door32), {},
             "door.cfg:1: problem: {drop}/ holds DOOR32.SYS and no DOOR.SYS: line 1 (GAP) is likely wrong. "
             "Fix: set line 1 to DOOR32."),
            ("DOOR32.SYS saved as DOOR.SYS", lambda b: self.drop_file("DOOR.SYS", door32), {},
             "{drop}/DOOR.SYS: problem: {drop}/DOOR.SYS has only 11 lines, too few for a DOOR.SYS "
             "(the door reads up to line 20): is it another BBS's drop file? Fix: line 1 of door.cfg must name"),
            ("no line for the drop file's port", lambda b: self.drop_file("DOOR.SYS", door_sys(port="COM2:")), {},
             "DOOR_COM2: problem: the drop file's caller is on COM2 and DOOR_COM2 is not set. Fix: set DOOR_COM2 "
             "to the caller's line: stdio, fd:N, tcp:HOST:PORT, listen:HOST:PORT, unix:PATH,"),
            ("a misspelt prefix", None, {"DOOR_COM1": "telent:tcp:127.0.0.1:23"},
             "DOOR_COM1: problem: DOOR_COM1=telent:tcp:127.0.0.1:23: no such kind of line or device (stdio,"),
            ("a device that is a file", None, {"DOOR_COM1": "/etc/hostname"},
             "DOOR_COM1: problem: DOOR_COM1=/etc/hostname: /etc/hostname is not a device, socket or FIFO."),
            ("empty area list", lambda b: b.write("view.lst", b""), {},
             "view.lst: problem: is empty: the menu would show no areas. Fix: list the areas, one a line: "
             "menu label,log label,listing file."),
            ("listing missing", lambda b: os.remove(b.path("nightowl.lst")), {},
             "view.lst:2: problem: area 2's listing nightowl.lst cannot be opened (file not found). "
             "Fix: create it, or correct its name on this line."),
            ("label too long", lambda b: b.write("view.lst", b"A" * 31 + b",LONG,prairie.lst\r\n"), {},
             "view.lst:1: warning: the menu label is 31 characters and the menu box holds 30. Fix: shorten it to 30."),
            ("ten areas", lambda b: b.write("view.lst", b"".join(b"A%d,A,prairie.lst\r\n" % n for n in range(10))),
             {}, "view.lst:10: warning: areas past the ninth are not shown"),
            ("a UTF-8 listing", lambda b: b.write("harbour.lst", b"FILE.ZIP\r\nS\xc3\xa3o Paulo\r\n"), {},
             "harbour.lst:2: warning: the text is UTF-8; the door shows its bytes as CP437. Fix: convert it: "
             "iconv -f UTF-8 -t CP437 harbour.lst > harbour.lst.cp437 && mv harbour.lst.cp437 harbour.lst."),
            ("heading asked for, none there", lambda b: b.write("door.cfg", b.read("door.cfg").replace(b"\r\nno\r\n", b"\r\nYES\r\n")),
             {}, "heading.txt: problem: line 7 of door.cfg asks for it and it cannot be opened (file not found)"),
            ("no request log", lambda b: os.remove(b.path("flagged.dat")), {},
             "flagged.dat: problem: is missing: the door appends to it and never creates it. "
             "Fix: create it empty (: > flagged.dat)"),
            ("DOOR_LOG through a link", lambda b: os.symlink("/dev/null", b.path("door.log")),
             {"DOOR_LOG": "door.log"}, "DOOR_LOG: problem: "),
        )
        for what, change, env, expected in cases:
            with self.subTest(what=what):
                self.new_board()
                if change:
                    change(self.board)
                done = self.check(env)
                self.assertEqual(done.returncode, 1, done.stdout)
                found = [line for line in self.findings(done) if ": note: " not in line]
                self.assertEqual(len(found), 1, found)
                expected = expected.replace("{drop}", self.drop)
                self.assertTrue(found[0].startswith(expected), f"{found[0]!r}\ndoes not start with\n{expected!r}")

    def drop_file(self, name, data):
        with open(os.path.join(self.drop, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    unittest.main()
