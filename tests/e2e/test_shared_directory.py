"""Nodes sharing one door directory, on the real binary: waves of doors on
their own ptys start, reach the menu and leave through the farewell while
the next wave starts and the last one leaves, so every session's art file
mybye.tmp is put in place and taken away by the others around its own
playback. Every caller sees the farewell, every door exits 0, none reports a
missing file, and no art is left behind.

The interleaving differs from run to run; the outcome checked does not."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import CALLER, Board  # noqa: E402
from doorharness import Door, binary_exists  # noqa: E402

WAVES = 4
DOORS_A_WAVE = 6


@unittest.skipUnless(binary_exists("vorthanex"), "vorthanex is not built")
class SharedDirectoryTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self._tmp.cleanup)
        self.board = Board(self._tmp.name)

    def start_wave(self):
        doors = [Door([self.board.config, "LOCAL"], cwd=self.board.dir) for _ in range(DOORS_A_WAVE)]
        for door in doors:
            self.addCleanup(door.close)
        for door in doors:
            door.wait_for_text("Please enter your name:", timeout=30)
            door.send(CALLER.encode() + b"\r")
        for door in doors:
            door.wait_for_text("Strike Any Key When ready!", timeout=30)
            door.send(b" ")
        for door in doors:
            door.wait_for_text("OR ENTER CHOICE:", timeout=30)
        return doors

    def assert_left_through_the_farewell(self, doors):
        for door in doors:
            door.wait_for_text("Another Great Door!", timeout=30)
        for door in doors:
            self.assertEqual(door.wait_exit(timeout=30), 0, door.raw_output()[-300:])
            self.assertNotIn(b"I/O error", door.raw_output())

    def test_every_node_shows_its_farewell_while_the_others_come_and_go(self):
        leaving = []
        for _ in range(WAVES):
            for door in leaving:
                door.send(b"Q")
            # The next wave writes its art while this one plays and removes its own.
            arriving = self.start_wave()
            self.assert_left_through_the_farewell(leaving)
            leaving = arriving
        for door in leaving:
            door.send(b"Q")
        self.assert_left_through_the_farewell(leaving)
        self.assertEqual([n for n in os.listdir(self.board.dir) if n.lower().startswith("mybye")], [])


if __name__ == "__main__":
    unittest.main()
