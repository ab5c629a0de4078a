"""flaglist while doors flag: several doors on their own ptys flag requests
in rounds, and flaglist archives and restarts the log after every round while
the doors are still writing. Afterwards every request typed is found exactly
once, under its own caller's header, across the archives (or the printouts)
and the final log. Ten unattended prints started at once print no request
twice: one runs, the others say another is running.

The interleaving differs from run to run; the outcome checked does not."""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import Board  # noqa: E402
from doorharness import Door, _door_binary, binary_exists  # noqa: E402

PREAMBLE = (b"\r\n          Files That Have Been Flagged For Downloading From other BBS's:\r\n\r\n"
            + b"-" * 77 + b"\r\n\r\n")
FLAG_PROMPT = "<F>lag file, E<X>IT or <C>ONTINUE ?:"
CALLERS = ["Ann Smith", "Bob Jones", "Cy Young"]
ROUNDS = 10
HEADER = re.compile(rb"^(.*)  wants the following file from: NIGHT OWL,:$")
LINE_END = re.compile(rb"\r\n|\r|\n")


def request_name(caller_index, round_index):
    return b"C%dR%02d.ZIP" % (caller_index, round_index)


def requests_by_header(text, where):
    """(caller under whose header, request) for every request line of one file."""
    found = []
    caller = None
    for line in LINE_END.split(text):
        header = HEADER.match(line)
        if header:
            caller = header.group(1).decode()
        elif re.fullmatch(rb"C\dR\d\d\.ZIP", line):
            found.append((caller, line, where))
        elif line.strip(b"-") and line not in PREAMBLE.split(b"\r\n"):
            raise AssertionError(f"{where}: unexpected line {line!r}")
    return found


@unittest.skipUnless(binary_exists("vorthanex") and binary_exists("flaglist"),
                     "vorthanex and flaglist are not both built")
class FlaglistWhileDoorsFlagTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self._tmp.cleanup)
        self.board = Board(self._tmp.name, log=PREAMBLE)

    def start_door(self, caller):
        door = Door([self.board.config, "LOCAL"], cwd=self.board.dir)
        self.addCleanup(door.close)
        door.wait_for_text("Please enter your name:")
        door.send(caller.encode() + b"\r")
        door.wait_for_text("Strike Any Key When ready!")
        door.send(b" ")
        door.wait_for_text("OR ENTER CHOICE:")
        door.send(b"2")
        door.wait_for_text(FLAG_PROMPT)
        return door

    def archive_once(self):
        with Door([], cwd=self.board.dir, program="flaglist",
                  env={"DOOR_LPT1": self.board.path("paper.prn")}) as run:
            run.wait_for_text("<S>creen or <P>rinter ?:")
            run.send(b"\r")
            self.assertEqual(run.wait_exit(30), 0)
        return self.board.read("flagged.bak")

    def print_once(self, paper):
        with Door([], cwd=self.board.dir, program="flaglist", env={"DOOR_LPT1": paper}) as run:
            run.wait_for_text("<S>creen or <P>rinter ?:")
            run.send(b"P")
            self.assertEqual(run.wait_exit(30), 0)

    def ten_unattended_prints(self, round_index):
        """Ten flaglist --print at once, as from cron, each on a paper of its own."""
        papers = [self.board.path(f"paper-{round_index}-{n}.prn") for n in range(10)]
        runs = [subprocess.Popen([_door_binary("flaglist"), "--print"], cwd=self.board.dir,
                                 env=dict(os.environ, DOOR_LPT1=paper), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT) for paper in papers]
        outcomes = [(run.wait(timeout=60), run.stdout.read()) for run in runs]
        for run in runs:
            run.stdout.close()
        for code, output in outcomes:
            if code == 0:
                self.assertRegex(output, rb"\d+ requests? printed to .*; the log archived to flagged.bak")
            else:
                self.assertEqual(code, 1, output)
                self.assertIn(b"Another flaglist is running here", output)
        self.assertIn(0, [code for code, _ in outcomes], "one of them ran")
        return [self.board.read(os.path.basename(paper)) for paper in papers if os.path.exists(paper)]

    def flag_in_rounds(self, after_each_round):
        """Every caller flags one request a round; after_each_round(n) runs
        while the doors still take the keys. The requests found afterwards,
        in what it returned and the final log."""
        doors = [self.start_door(caller) for caller in CALLERS]
        records = []
        for round_index in range(ROUNDS):
            for caller_index, door in enumerate(doors):
                door.send(b"F" + request_name(caller_index, round_index) + b"\r")
            records += after_each_round(round_index)
        for door in doors:
            # Once the menu is back, every request typed has been taken. The
            # sysop's F9 ends each door: the doors share one farewell art file,
            # which the first to leave through Q would delete under the others.
            door.send(b"C")
            door.wait_for_text("OR ENTER CHOICE:")
            door.send_key("F9")
        for door in doors:
            self.assertEqual(door.wait_exit(30), 0)
        found = []
        for n, record in enumerate(records):
            found += requests_by_header(record, f"record {n + 1}")
        return found + requests_by_header(self.board.read("flagged.dat"), "final log")

    def assert_each_request_once(self, found):
        for caller_index, caller in enumerate(CALLERS):
            for round_index in range(ROUNDS):
                name = request_name(caller_index, round_index)
                places = [(who, where) for who, request, where in found if request == name]
                self.assertEqual(len(places), 1, f"{name!r} found {places}")
                self.assertEqual(places[0][0], caller, f"{name!r} under the wrong header")
        self.assertEqual(len(found), len(CALLERS) * ROUNDS)

    def wait_for_log(self, data, timeout=15):
        deadline = time.monotonic() + timeout
        while data not in self.board.read("flagged.dat"):
            if time.monotonic() > deadline:
                raise AssertionError(f"{data!r} never reached the log: {self.board.read('flagged.dat')!r}")
            time.sleep(0.02)

    def test_reset_then_same_size_append_by_another_caller_is_noticed(self):
        # Ann flags; flaglist resets the log; Bob (a name of the same length)
        # flags a name of the same length, so the log is back at the very size
        # it had after Ann's write. Ann's next request must still open a block
        # under her own header, not run on under Bob's.
        ann, bob = (self.start_door(caller) for caller in CALLERS[:2])
        ann.send(b"FAAAA.ZIP\r")
        self.wait_for_log(b"AAAA.ZIP\r")
        size_after_ann = len(self.board.read("flagged.dat"))
        self.archive_once()
        bob.send(b"FBBBB.ZIP\r")
        self.wait_for_log(b"BBBB.ZIP\r")
        self.assertEqual(len(self.board.read("flagged.dat")), size_after_ann)
        ann.send(b"FCCCC.ZIP\r")
        self.wait_for_log(b"CCCC.ZIP\r")
        blocks = self.board.read("flagged.dat").split(b"\r\n\r\n")
        self.assertTrue(blocks[-1].endswith(b"CCCC.ZIP\r"), blocks)
        self.assertTrue(blocks[-2].endswith(CALLERS[0].encode() + b"  wants the following file from: NIGHT OWL,:"),
                        f"Ann's request runs on under another caller's header: {blocks}")

    def test_every_request_survives_once_under_its_callers_header(self):
        self.assert_each_request_once(self.flag_in_rounds(lambda _: [self.archive_once()]))

    def test_every_request_flagged_while_flaglist_prints_is_printed_once_or_still_logged(self):
        def print_round(round_index):
            paper = self.board.path(f"paper-{round_index}.prn")
            self.print_once(paper)
            printed = self.board.read(os.path.basename(paper))
            self.assertEqual(printed, self.board.read("flagged.bak"), "the archive is what was printed")
            return [printed]
        self.assert_each_request_once(self.flag_in_rounds(print_round))

    def test_ten_unattended_prints_at_once_print_each_request_once(self):
        self.assert_each_request_once(self.flag_in_rounds(self.ten_unattended_prints))
        self.assertFalse(os.path.exists(self.board.path("flagged.tak")))


if __name__ == "__main__":
    unittest.main()
