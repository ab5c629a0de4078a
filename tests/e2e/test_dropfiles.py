"""Each drop-file format on the real binary: the door starts from the drop
file (in a directory named by a DOS path through DOOR_DRIVE_C, or by a Linux
path) and the sysop's status line shows the caller's name, security level,
rate and time left; a missing drop file ends it with its message and code 0."""

import contextlib
import functools
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import Board  # noqa: E402
from callerline import fixture, with_lines  # noqa: E402
from doorharness import Door, binary_exists  # noqa: E402

import doorharness  # noqa: E402

def with_bytes(data, offset, new):
    return data[:offset] + new + data[offset + len(new):]


# (BBS type, drop files, name, security, minutes) with a local rate in each.
LOCAL_STARTS = [
    ("GAP", {"DOOR.SYS": with_lines(fixture("DOOR.SYS"), {1: b"COM0:"})}, "Marta Quill", 110, 42),
    ("RBBS", {"DORINFO1.DEF": with_lines(fixture("DORINFO1.DEF"), {4: b"COM0", 5: b"0 BAUD,N,8,1"})},
     "MARTA QUILL", 110, 42),
    ("WC", {"CALLINFO.BBS": with_lines(fixture("CALLINFO.BBS"), {2: b"5", 29: b"COM0"})}, "MARTA QUILL", 110, 42),
    ("SF", {"SFDOORS.DAT": with_lines(fixture("SFDOORS.DAT"), {5: b"0", 6: b"0"})}, "MARTA QUILL", 110, 42),
    ("TRITEL", {"TRITEL.SYS": with_lines(fixture("TRITEL.SYS"), {12: b"0", 13: b"0"})}, "Marta Quill", 110, 42),
    ("PCB", {"PCBOARD.SYS": with_bytes(with_bytes(fixture("PCBOARD.SYS"), 18, b"Local"), 125, b"0"),
             "USERS": fixture("USERS")}, "MARTA QUILL", 110, 42),
    ("DOOR32", {"door32.sys": with_lines(fixture("DOOR32.SYS"), {1: b"0", 2: b"0"})}, "Marta Quill", 110, 42),
]

WWIV_CAPTURED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "hosts", "wwiv-5.9")


def wwiv_chain_txt(changes=None):
    """CHAIN.TXT as WWIV 5.9 wrote it (LF line ends), lines replaced."""
    with open(os.path.join(WWIV_CAPTURED, "chain.txt"), "rb") as f:
        lines = f.read().split(b"\n")
    for number, text in (changes or {}).items():
        lines[number - 1] = text
    return b"\n".join(lines)


def files_name(bbs_type):
    """The caller's name as the fixture of that format spells it."""
    return "Marta Quill" if bbs_type in ("GAP", "TRITEL", "DOOR32") else "MARTA QUILL"


# (BBS type, drop files, rate) of a caller on COM1.
REMOTE_STARTS = [
    ("GAP", {"DOOR.SYS": with_lines(fixture("DOOR.SYS"), {1: b"COM1:"})}, 9600),
    ("RBBS", {"DORINFO1.DEF": fixture("DORINFO1.DEF")}, 2400),
    ("WC", {"CALLINFO.BBS": with_lines(fixture("CALLINFO.BBS"), {29: b"COM1"})}, 9600),
    ("SF", {"SFDOORS.DAT": with_lines(fixture("SFDOORS.DAT"), {6: b"1"})}, 2400),
    ("TRITEL", {"TRITEL.SYS": with_lines(fixture("TRITEL.SYS"), {12: b"1"})}, 14400),
    ("PCB", {"PCBOARD.SYS": with_bytes(fixture("PCBOARD.SYS"), 125, b"1"), "USERS": fixture("USERS")}, 14400),
]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def call_in(port, timeout=15):
    """Connects as the caller to a door that listens on the port."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=timeout)
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


@contextlib.contextmanager
def handing_down(fd):
    """Starts the door with this descriptor open in it, as a BBS hands a
    DOOR32.SYS door its caller's socket."""
    original = doorharness.subprocess.Popen
    doorharness.subprocess.Popen = functools.partial(original, pass_fds=(fd,))
    try:
        yield
    finally:
        doorharness.subprocess.Popen = original


def read_until(sock, data, timeout=15):
    sock.settimeout(timeout)
    got = b""
    while data not in got:
        chunk = sock.recv(4096)
        if not chunk:
            break
        got += chunk
    return got


@unittest.skipUnless(binary_exists("vorthanex"), "vorthanex is not built")
class DropFileStartTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self._tmp.cleanup)

    def board_with(self, bbs_type, drop_path, files):
        board = Board(self._tmp.name)
        board.write("door.cfg", bbs_type.encode() + b"\r\n" + drop_path.encode() + b"\r\nThe Lantern Room BBS\r\n"
                    b"line four\r\n0\r\n")
        os.makedirs(board.path("node1"), exist_ok=True)
        for name, data in files.items():
            board.write(os.path.join("node1", name), data)
        return board

    def assert_status_line(self, door, name, security, rate, minutes):
        door.wait_for_text("Security Level:")
        rows = door.dump().rows()
        self.assertTrue(rows[23][1:].startswith(name + " "), rows[23])
        self.assertTrue(rows[24][1:].startswith(f"Security Level: {security} "), rows[24])
        self.assertIn(f"({rate})", rows[24][40:65])
        self.assertEqual(rows[24][65:].rstrip(), f"Time Left :{minutes:>3}")

    def test_each_format_starts_with_its_caller_on_the_status_line(self):
        for bbs_type, files, name, security, minutes in LOCAL_STARTS:
            with self.subTest(bbs_type):
                board = self.board_with(bbs_type, "c:\\NODE1", files)
                # Config named relative to the door's directory: with drive C mapped,
                # a name that starts with a slash is on the current drive's root.
                with Door(["door.cfg"], cwd=board.dir, env={"DOOR_DRIVE_C": board.dir}) as door:
                    self.assert_status_line(door, name, security, "LOCAL", minutes)
                    door.send_key("F9")
                    self.assertEqual(door.wait_exit(), 0)

    def test_drop_directory_as_a_linux_path(self):
        board = self.board_with("gap", os.path.join(self._tmp.name, "node1"), LOCAL_STARTS[0][1])
        with Door([board.config], cwd=board.dir) as door:
            self.assert_status_line(door, "Marta Quill", 110, "LOCAL", 42)
            door.send_key("F9")
            self.assertEqual(door.wait_exit(), 0)

    def test_linux_drop_directory_is_shown_as_given(self):
        # As a host writes it: a directory of mixed case, named without a final slash.
        drop = os.path.join(self._tmp.name, "Enigma", "drop", "Node1")
        board = self.board_with("GAP", drop, {})
        log = os.path.join(self._tmp.name, "door.log")
        env = dict(os.environ, DOOR_CONSOLE="none", DOOR_LOG=log, LC_ALL="C")
        done = subprocess.run([doorharness._door_binary("vorthanex"), "door.cfg"], cwd=board.dir, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=15)
        self.assertEqual(done.returncode, 0)
        message = f"■ ERROR: {drop}/DOOR.SYS not found!"
        self.assertIn(message.encode("cp437"), done.stderr)
        with open(log, encoding="utf-8") as f:
            self.assertIn("failure: " + message, f.read())

        os.makedirs(drop)
        board.write(os.path.join(drop, "DOOR.SYS"), LOCAL_STARTS[0][1]["DOOR.SYS"])
        with Door(["door.cfg"], cwd=board.dir, env={"DOOR_LOG": log}) as door:
            door.wait_for_text("Security Level:")
            door.send_key("F9")
            self.assertEqual(door.wait_exit(), 0)
        with open(log, encoding="utf-8") as f:
            self.assertIn(f", BBS type GAP, drop files in {drop}/, local session, caller Marta Quill", f.read())

    def test_control_bytes_in_the_callers_name_arrive_as_question_marks(self):
        hostile = b"EVIL\x1bE\x1b&l0H\x07\x0cNAME"
        shown = "EVIL?E?&l0H??NAME"
        door_sys = with_lines(fixture("DOOR.SYS"), {1: b"COM0:", 10: hostile, 11: hostile + b" City"})
        board = self.board_with("GAP", os.path.join(self._tmp.name, "node1"), {"DOOR.SYS": door_sys})
        board.write("view.lst", b"Silicon Prairie,PRAIRIE,prairie.lst\r\n")
        board.write("prairie.lst", b"FILE0001.ZIP      1037  03-14-93  Sample file number 1\r\n")
        board.write("flagged.dat", b"")
        log = os.path.join(self._tmp.name, "door.log")
        with Door(["door.cfg"], cwd=board.dir, env={"DOOR_LOG": log}) as door:
            door.wait_for_text("Strike Any Key When ready!")
            self.assertTrue(door.dump().rows()[23].startswith(f" {shown} "), "the status line")
            self.assertTrue(door.screen_lines()[23].startswith(f" {shown} "), "the console")
            door.send(b" ")
            door.wait_for_text("OR ENTER CHOICE:")
            door.send(b"1")
            door.wait_for_text("ONTINUE ?:")
            door.send(b"FFILE0001.ZIP\r")
            door.send(b"XQ")
            self.assertEqual(door.wait_exit(), 0)
            self.assertNotIn(hostile, door.raw_output())
        self.assertEqual(board.read("flagged.dat"),
                         b"\r\n" + shown.encode() + b"  wants the following file from: PRAIRIE,:\r\n\r\nFILE0001.ZIP\r")
        with open(log, encoding="utf-8") as f:
            self.assertIn(f", caller {shown}\n", f.read())

    def test_each_format_on_a_callers_line_shows_the_rate(self):
        for bbs_type, files, rate in REMOTE_STARTS:
            with self.subTest(bbs_type):
                board = self.board_with(bbs_type, "c:\\node1", files)
                port = free_port()
                env = {"DOOR_DRIVE_C": board.dir, "DOOR_COM1": f"listen:127.0.0.1:{port}"}
                with Door(["door.cfg"], cwd=board.dir, env=env) as door:
                    with call_in(port) as caller:
                        self.assert_status_line(door, files_name(bbs_type), 110, rate, 42)
                        door.send_key("F9")
                        self.assertIn(b"Lumadex", read_until(caller, b"Lumadex"))
                        self.assertEqual(door.wait_exit(), 0)

    def test_wwiv_chain_txt_locally_and_on_a_callers_line(self):
        local = wwiv_chain_txt({20: b"KB", 21: b"0"})
        board = self.board_with("WWIV", "c:\\node1", {"chain.txt": local})
        with Door(["door.cfg"], cwd=board.dir, env={"DOOR_DRIVE_C": board.dir}) as door:
            self.assert_status_line(door, "Marta Quill", 50, "LOCAL", 49)
            door.send_key("F9")
            self.assertEqual(door.wait_exit(), 0)

        board.write(os.path.join("node1", "chain.txt"), wwiv_chain_txt())
        port = free_port()
        env = {"DOOR_DRIVE_C": board.dir, "DOOR_COM1": f"listen:127.0.0.1:{port}"}
        with Door(["door.cfg"], cwd=board.dir, env=env) as door:
            with call_in(port) as caller:
                self.assert_status_line(door, "Marta Quill", 50, 38400, 49)
                door.send_key("F9")
                self.assertIn(b"Lumadex", read_until(caller, b"Lumadex"))
                self.assertEqual(door.wait_exit(), 0)

    def test_door32_runs_on_the_handle_the_bbs_passed(self):
        board = self.board_with("DOOR32", "c:\\node1", {})
        bbs_end, door_end = socket.socketpair()
        with bbs_end, door_end:
            board.write(os.path.join("node1", "DOOR32.SYS"),
                        with_lines(fixture("DOOR32.SYS"), {1: b"1", 2: str(door_end.fileno()).encode(), 3: b"0"}))
            with handing_down(door_end.fileno()):
                door = Door(["door.cfg"], cwd=board.dir, env={"DOOR_DRIVE_C": board.dir})
            with door:
                door_end.close()
                self.assert_status_line(door, "Marta Quill", 110, 115200, 42)
                door.send_key("F9")
                self.assertIn(b"Lumadex", read_until(bbs_end, b"Lumadex"))
                self.assertEqual(door.wait_exit(), 0)

    def test_missing_drop_file_ends_with_its_message(self):
        board = self.board_with("WC", "c:\\node1\\", {})
        with Door(["door.cfg"], cwd=board.dir, env={"DOOR_DRIVE_C": board.dir}) as door:
            self.assertEqual(door.wait_exit(), 0)
            self.assertIn("■ ERROR: C:\\NODE1\\CALLINFO.BBS not found!".encode(), door.raw_output())


if __name__ == "__main__":
    unittest.main()
