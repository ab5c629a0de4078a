"""The sample board in examples/, as examples/demo hands it to the door: its
files are well formed (areas, listings in the four column bands, heading),
a local caller browses and flags on it, and a drop file put beside it is
found, as the README's remote-caller recipe expects, and its two nodes
take a caller each at once, each node's configuration finding its own
DOOR.SYS."""

import contextlib
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import header  # noqa: E402
from callerline import Caller, free_port  # noqa: E402
from doorharness import Door, binary_exists  # noqa: E402

SOURCE = os.environ.get("DOOR_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
EXAMPLES = os.path.join(SOURCE, "examples")
FIXTURES = os.path.join(SOURCE, "tests", "fixtures", "dropfiles")
BOARD_FILES = ["door.cfg", "view.lst", "heading.txt", "lists"]  # what the demo copies

# name (columns 1-13), size (14-23), date (24-33), description (34-)
LISTING_LINE = re.compile(rb"[!-~]{1,12} +[0-9]+  \d\d-\d\d-\d\d  [!-~]")


def dos_lines(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data.endswith(b"\r\n"), f"{path}: lines end in CR LF"
    return data[:-2].split(b"\r\n")


def area_list():
    """(menu label, log label with its comma, listing path on this host) per area."""
    areas = []
    for line in dos_lines(os.path.join(EXAMPLES, "view.lst")):
        menu, label, listing = line.split(b",")
        areas.append((menu.decode("cp437"), label.decode("cp437") + ",",
                      os.path.join(EXAMPLES, *listing.decode("cp437").split("\\"))))
    return areas


class SampleBoardFilesTest(unittest.TestCase):
    def test_areas_name_listings_whose_columns_fall_into_the_bands(self):
        areas = area_list()
        self.assertTrue(3 <= len(areas) <= 9)
        for menu, _, listing in areas:
            self.assertLessEqual(len(menu), 30, "the label fits inside the frame")
            lines = dos_lines(listing)
            for line in lines:
                self.assertLessEqual(len(line), 79, line)
                self.assertTrue(LISTING_LINE.match(line), line)
                self.assertEqual(line[12:13], b" ", line)
                self.assertTrue(line[13:23].strip().isdigit(), line)
                self.assertEqual(line[23:33].rstrip(), line[23:31], line)
                self.assertNotEqual(line[33:34], b" ", line)
        self.assertGreater(max(len(dos_lines(listing)) for _, _, listing in areas), 18,
                           "one area pages")

    def test_heading_switch_is_on_and_the_heading_fits_the_box(self):
        self.assertEqual(dos_lines(os.path.join(EXAMPLES, "door.cfg"))[6], b"yes")
        heading = dos_lines(os.path.join(EXAMPLES, "heading.txt"))
        self.assertEqual(len(heading), 5)
        for line in heading:
            self.assertLessEqual(len(re.sub(rb"\x1b\[[0-9;]*m", b"", line)), 71, line)

    def test_no_request_log_is_kept_with_the_board(self):
        self.assertFalse(os.path.exists(os.path.join(EXAMPLES, "flagged.dat")),
                         "the demo makes a fresh one for every run")


@unittest.skipUnless(binary_exists("vorthanex"), "vorthanex is not built")
class SampleBoardRunTest(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.dir = tmp.name
        for name in BOARD_FILES:
            source = os.path.join(EXAMPLES, name)
            if os.path.isdir(source):
                shutil.copytree(source, os.path.join(self.dir, name))
            else:
                shutil.copy(source, self.dir)
        with open(os.path.join(self.dir, "flagged.dat"), "wb"):
            pass

    def read_log(self):
        with open(os.path.join(self.dir, "flagged.dat"), "rb") as f:
            return f.read()

    def test_local_caller_browses_and_flags_on_the_sample_board(self):
        areas = area_list()
        with Door(["door.cfg", "LOCAL"], cwd=self.dir) as door:
            door.wait_for_text("Please enter your name:")
            door.send(b"Ann Smith\r")
            door.wait_for_text("Strike Any Key When ready!")
            with open(os.path.join(EXAMPLES, "heading.txt"), "rb") as f:
                first_heading_line = f.read().split(b"\r\n")[0].decode("cp437")
            self.assertEqual(door.dump().rows()[9][6:6 + len(first_heading_line)], first_heading_line)
            door.send(b" ")
            door.wait_for_text("OR ENTER CHOICE:")
            rows = door.dump().rows()
            for number, (menu, _, _) in enumerate(areas, start=1):
                self.assertEqual(rows[3 + number][25:].rstrip(" ║"), f"{number}...{menu}")
            door.send(b"1")
            door.wait_for_text("ONTINUE ?:")
            first_file = dos_lines(areas[0][2])[0][:12].split(b" ")[0]
            self.assertTrue(door.dump().rows()[1].startswith(first_file.decode()))
            door.send(b"F" + first_file + b"\rX")
            door.wait_for_text("OR ENTER CHOICE:")
            door.send(b"Q")
            self.assertEqual(door.wait_exit(), 0)
        self.assertEqual(self.read_log(), header(areas[0][1]) + first_file + b"\r")

    @unittest.skipUnless(os.path.exists(os.path.join(FIXTURES, "DOOR.SYS")), "no sample DOOR.SYS")
    def test_drop_file_beside_the_board_is_found(self):
        with open(os.path.join(FIXTURES, "DOOR.SYS"), "rb") as f:
            lines = f.read().split(b"\r\n")
        lines[0] = b"COM0:"  # a local caller: no line to open
        with open(os.path.join(self.dir, "door.sys"), "wb") as f:
            f.write(b"\r\n".join(lines))
        with Door(["door.cfg"], cwd=self.dir) as door:
            door.wait_for_text("Strike Any Key When ready!")
            door.send_key("F9")
            self.assertEqual(door.wait_exit(), 0)

    def test_two_nodes_take_a_caller_each_at_once(self):
        for name in ("node1.cfg", "node2.cfg", "node1", "node2"):
            source = os.path.join(EXAMPLES, name)
            (shutil.copytree if os.path.isdir(source) else shutil.copy)(source, os.path.join(self.dir, name))
        nodes = ((1, "Ann Smith"), (2, "Marta Quill"))  # node, the caller its DOOR.SYS names
        with contextlib.ExitStack() as stack:
            callers = []
            for node, _ in nodes:
                port = free_port()
                stack.enter_context(Door([f"node{node}.cfg"], cwd=self.dir,
                                         env={f"DOOR_COM{node}": f"listen:127.0.0.1:{port}"}))
                callers.append(stack.enter_context(Caller.connect(port)))
            for caller in callers:
                caller.wait_for_text("Strike Any Key When ready!")
            for caller, request in zip(callers, (b"ONE.ZIP", b"TWO.ZIP")):
                caller.send(b" ")
                caller.wait_for_text("OR ENTER CHOICE:")
                caller.send(b"1")
                caller.wait_for_text("ONTINUE ?:")
                caller.send(b"F" + request + b"\rXQ")
                caller.wait_closed()
        log = self.read_log()
        label = area_list()[0][1]
        self.assertEqual(log, header(label, "Ann Smith") + b"ONE.ZIP\r" + header(label, "Marta Quill") + b"TWO.ZIP\r")


if __name__ == "__main__":
    unittest.main()
