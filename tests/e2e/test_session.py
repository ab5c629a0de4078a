"""A caller's whole session on the real door in local mode: title screen,
area menu, pages of a listing, requests of every kind, a second area, the
farewell picture, and the request log checked to the byte."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import BBS_NAME, CALLER, Board, art_bytes, header, listing_line  # noqa: E402
from doorharness import Door, binary_exists  # noqa: E402

FRAME_TOP = "╔" + "═" * 39 + "╗"
FRAME_BOTTOM = "╚" + "═" * 39 + "╝"
FLAG_PROMPT = "<F>lag file, E<X>IT or <C>ONTINUE ?:"
PREAMBLE = (b"\r\n          Files That Have Been Flagged For Downloading From other BBS's:\r\n\r\n"
            + b"-" * 77 + b"\r\n\r\n")


def log_on(door):
    door.wait_for_text("Please enter your name:")
    door.send(CALLER.encode() + b"\r")


@unittest.skipUnless(binary_exists("vorthanex"), "vorthanex is not built")
class SessionTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self._tmp.cleanup)

    def test_caller_flags_in_two_areas_and_leaves_through_the_farewell(self):
        board = Board(self._tmp.name, log=PREAMBLE)
        with Door([board.config, "LOCAL"], cwd=board.dir) as door:
            log_on(door)
            door.wait_for_text("Strike Any Key When ready!")
            self.assertEqual(board.read("mybye.tmp"), art_bytes(),
                             "the art file is written at start-up, 1510 bytes")
            title = door.dump().rows()
            self.assertEqual(title[1][11:69], "█" + "▼" * 15 + " F I L E   R E Q U E S T S "
                             + "▼" * 14 + "█")
            self.assertIn("This Door is designed for the Purpose", title[10])
            door.send(b" ")

            door.wait_for_text("OR ENTER CHOICE:")
            menu = door.dump()
            rows = menu.rows()
            self.assertEqual(rows[1][22:58], "You may order Files from These Areas")
            self.assertEqual(rows[3][19:60], FRAME_TOP)
            self.assertEqual(rows[4][19:60], "║     1...Silicon Prairie".ljust(40) + "║")
            self.assertEqual(rows[6][25:43], "3...Harbour Lights")
            self.assertEqual(rows[7][19:60], FRAME_BOTTOM)
            self.assertEqual(menu.attr(26, 5), 0x0E)
            self.assertEqual(menu.attr(20, 5), 0x0D)

            # Area 1, page 1: a request ended by Enter.
            door.send(b"1")
            door.wait_for_text(FLAG_PROMPT)
            page = door.dump().rows()
            self.assertEqual(page[1].rstrip(), listing_line(1))
            self.assertTrue(page[18].startswith("FILE0018.ZIP"))
            door.send(b"fFILE0002.ZIP\r")
            # Page 2 of 3: a request cut at 13 keystrokes, a lone Enter, then X.
            door.send(b"C")
            door.wait_for_text("FILE0019.ZIP")
            door.send(b"FABCDEFGHIJKLM")
            door.send(b"F\r")
            door.send(b"x")
            door.wait_for_text("OR ENTER CHOICE:")
            self.assertEqual(door.dump().rows()[4][25:44], "1...Silicon Prairie",
                             "X from a middle page goes back to the menu")

            # Area 2 fits one page: C there goes back to the menu.
            door.send(b"2")
            door.wait_for_text("FILE0005.ZIP")
            door.send(b"FTWO.ZIP\r")
            door.send(b"c")
            door.wait_for_text("OR ENTER CHOICE:")

            door.send(b"Q")
            door.wait_for_text("Now Returning You to:")
            door.wait_for_text(BBS_NAME)
            farewell = door.dump()
            rows = farewell.rows()
            self.assertEqual(rows[3][33:46], "FILE ORDERING")
            self.assertEqual(farewell.attr(34, 4), 0x0A)
            self.assertEqual(rows[11][29:49], BBS_NAME)
            self.assertEqual(farewell.attr(30, 12), 0x0E)
            self.assertEqual(rows[5][31:50], "Another Great Door!")
            self.assertEqual(rows[2][7:73], "░" * 66)
            self.assertEqual(farewell.attr(8, 3), 0x5B)
            self.assertEqual(rows[13][8:72], "▓" * 64)

            self.assertEqual(door.wait_exit(), 0)

        # Each area's requests stand under a header naming that area.
        self.assertEqual(board.read("flagged.dat"),
                         PREAMBLE + header("PRAIRIE,") + b"FILE0002.ZIP\r" + b"ABCDEFGHIJKLM\r"
                         + b"\r" + header("NIGHT OWL,") + b"TWO.ZIP\r")
        self.assertFalse(board.exists("mybye.tmp"), "the art file is deleted at the end")

    def test_quit_at_the_first_menu_leaves_the_log_unchanged(self):
        board = Board(self._tmp.name, log=PREAMBLE)
        with Door([board.config, "LOCAL"], cwd=board.dir) as door:
            log_on(door)
            door.wait_for_text("Strike Any Key When ready!")
            door.send(b"\r")
            door.wait_for_text("OR ENTER CHOICE:")
            door.send(b"q")
            self.assertEqual(door.wait_exit(), 0)
        self.assertEqual(board.read("flagged.dat"), PREAMBLE)

    def test_heading_file_replaces_the_built_in_text(self):
        board = Board(self._tmp.name, line7="YES",
                      heading=b"Requests are fetched on Fridays.\r\nSecond line\r\n")
        with Door([board.config, "LOCAL"], cwd=board.dir) as door:
            log_on(door)
            door.wait_for_text("Requests are fetched on Fridays.")
            rows = door.dump().rows()
            self.assertEqual(rows[9][5:40], " Requests are fetched on Fridays.  ")
            self.assertEqual(rows[10][6:17], "Second line")
            self.assertEqual(rows[11][5:77], " " * 72)
            door.send_key("F9")
            self.assertEqual(door.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
