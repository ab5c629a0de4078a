"""The ANSI question on the real door, started from a DOOR.SYS that reports
no ANSI: E leaves at once, any other key runs the session in plain text."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import BBS_NAME, header  # noqa: E402
from doorharness import Door  # noqa: E402
from e2ecase import caller_board, needs_door_and_door_sys  # noqa: E402

FIXTURES = os.path.join(os.environ.get("DOOR_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..")),
                        "tests", "fixtures", "dropfiles")
QUESTION_LAST_LINE = "<T>urn ansi on, <E>xit ?"


def door_sys_without_ansi():
    """The sample DOOR.SYS of a local caller (no port) whose terminal takes no ANSI."""
    with open(os.path.join(FIXTURES, "DOOR.SYS"), "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[0] = b"COM0:"
    lines[19] = b"NG"
    return b"\r\n".join(lines)


@needs_door_and_door_sys
class AnsiQuestionTest(unittest.TestCase):
    def setUp(self):
        self.board = caller_board(self, door_sys_without_ansi(), log=b"old log\r\n")

    def test_e_leaves_before_the_log_is_touched_and_takes_the_art_away(self):
        with Door([self.board.config], cwd=self.board.dir) as door:
            door.wait_for_text(QUESTION_LAST_LINE)
            rows = door.dump().rows()
            self.assertEqual(rows[4].rstrip(), " " * 23 + "This Door Uses Ansi code,")
            door.send(b"e")
            self.assertEqual(door.wait_exit(), 0)
        self.assertEqual(self.board.read("flagged.dat"), b"old log\r\n")
        self.assertFalse(self.board.exists("mybye.tmp"))

    def test_any_other_key_runs_the_session_in_plain_text(self):
        with Door([self.board.config], cwd=self.board.dir) as door:
            door.wait_for_text(QUESTION_LAST_LINE)
            door.send(b"\r")
            door.wait_for_text("Strike Any Key When ready!")
            rows = door.dump().rows()
            self.assertTrue(rows[0].startswith("█" + "▼" * 15 + " F I L E"),
                            "without cursor moves the title starts at the top left")
            door.send(b" ")
            door.wait_for_text("OR ENTER CHOICE:")
            door.send(b"3")
            door.wait_for_text("ONTINUE ?:")
            door.send(b"FKNOTS.ZIP\rXq")
            door.wait_for_text("FILE ORDERING" + BBS_NAME)
            self.assertEqual(door.wait_exit(), 0)
        self.assertEqual(self.board.read("flagged.dat"),
                         b"old log\r\n" + header("HARBOUR,", "Marta Quill") + b"KNOTS.ZIP\r")


if __name__ == "__main__":
    unittest.main()
