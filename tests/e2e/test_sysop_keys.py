"""The sysop's keys on the real door in a local session: F6 and F7 move the
minutes left on the status line, Home swaps the caller's facts for the key
help and back, an unknown function key does nothing, F9 ends the door with
exit code 0, a sign-off line and the status rows cleared."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import CALLER, Board  # noqa: E402
from doorharness import Door, binary_exists, dump_attr, dump_rows  # noqa: E402


@unittest.skipUnless(binary_exists("vorthanex"), "vorthanex is not built")
class SysopKeysTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self._tmp.cleanup)
        self.board = Board(self._tmp.name)

    def test_time_keys_help_toggle_and_quit(self):
        with Door([self.board.config, "local"], cwd=self.board.dir) as door:
            door.wait_for_text("Please enter your name:")
            door.send(CALLER.encode() + b"\r")
            door.wait_for_text("Strike Any Key When ready!")
            rows = dump_rows(door.dump())
            self.assertEqual(rows[24][51:58], "(LOCAL)")
            self.assertEqual(rows[24][65:79], "Time Left : 60")
            self.assertEqual(dump_attr(door.dump(), 80, 25), 0x70)

            for key in ("F6", "F6", "F7"):
                door.send_key(key)
            door.wait_for_text("Time Left : 55")

            door.send_key("Home")
            door.wait_for_text("[F10] Chat Mode")
            rows = dump_rows(door.dump())
            self.assertEqual(rows[23][1:20], "[F6] Take 5 Minutes")
            self.assertNotIn("(LOCAL)", rows[24], "the rows were cleared for the help")
            door.send_key("F8")
            door.send_key("Home")
            door.wait_for_text("(LOCAL)")
            self.assertNotIn("[F10] Chat Mode", door.screen_text())
            self.assertIn("Strike Any Key When ready!", door.screen_text(), "F8 did nothing")

            door.send_key("F9")
            self.assertEqual(door.wait_exit(), 0)
            final = dump_rows(door.last_dump())
            self.assertEqual(final[23:], [" " * 80, " " * 80])
            self.assertTrue(any("Lumadex door library v1.0" in row for row in final[:23]), final)


if __name__ == "__main__":
    unittest.main()
