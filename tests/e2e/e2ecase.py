"""What most end-to-end tests start from, in one place: the skips for a door
that is not built or a sample drop file that is missing, a scratch directory
that goes when the test does, and the board a remote caller's test runs on."""

import os
import tempfile
import unittest

from boardfixture import Board
from callerline import FIXTURES, door_sys
from doorharness import binary_exists


def needs_door_and_door_sys(cls):
    """Skips the test class where vorthanex is not built or the sample DOOR.SYS is missing."""
    cls = unittest.skipUnless(os.path.exists(os.path.join(FIXTURES, "DOOR.SYS")), "no sample DOOR.SYS")(cls)
    return unittest.skipUnless(binary_exists("vorthanex"), "vorthanex is not built")(cls)


def scratch_dir(test):
    """A fresh directory for the test, removed with everything in it when the test ends."""
    tmp = tempfile.TemporaryDirectory()
    test.addCleanup(tmp.cleanup)
    return tmp.name


def caller_board(test, drop_file=None, log=b"", **board_args):
    """A board in a scratch directory that is also its drop path, with an empty
    log and a DOOR.SYS for a caller on COM1 at 38400 bps (or the drop file given)."""
    directory = scratch_dir(test)
    board = Board(directory, log=log, drop_path=directory, **board_args)
    board.write("DOOR.SYS", door_sys(rate=38400) if drop_file is None else drop_file)
    return board
