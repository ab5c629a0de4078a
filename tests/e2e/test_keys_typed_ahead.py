"""Keys a caller types before the door has drawn anything: a host that runs
its doors on a pty (DOOR_COM1=stdio) hands them over with the line, and
callers type ahead all the time. Nodes of one board start together, each
given the title's key and the menu's Q before its first byte; every one
leaves through the farewell at once, whether the line is plain, probed for
its character set with no answer, or probed and answered between the keys."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import Board  # noqa: E402
from callerline import FIXTURES, door_sys  # noqa: E402
from doorharness import _door_binary, binary_exists  # noqa: E402
from hostedrun import HostedRun  # noqa: E402

NODES = 8
# Well short of the key wait's first minute: a key lost leaves the door there.
END_LIMIT_S = 30

# (line setting, what the caller's terminal sends at once)
CASES = [
    ("stdio", b" Q"),
    ("auto:stdio", b" Q"),  # a terminal that never answers the probe
    ("auto:stdio", b" \x1b[1;3RQ"),  # the probe's answer (not UTF-8) between the keys
]


@unittest.skipUnless(binary_exists("vorthanex"), "vorthanex is not built")
@unittest.skipUnless(os.path.exists(os.path.join(FIXTURES, "DOOR.SYS")), "no sample DOOR.SYS")
class KeysTypedAheadTest(unittest.TestCase):
    def start_nodes(self, board, setting, typed):
        runs = []
        for node in range(1, NODES + 1):
            drop_dir = board.path(f"node{node}")
            os.makedirs(drop_dir)
            board.write(f"node{node}/DOOR.SYS", door_sys(rate=38400))
            board.write(f"node{node}.cfg", f"GAP\r\nnode{node}/\r\nThe Lantern Room BBS\r\nline four\r\n0\r\n"
                        "line six\r\nno\r\n".encode())
            env = dict(os.environ, DOOR_COM1=setting, DOOR_CONSOLE="none",
                       DOOR_LOG=os.path.join(drop_dir, "door.log"))
            run = HostedRun([_door_binary("vorthanex"), f"node{node}.cfg"], cwd=board.dir, env=env)
            self.addCleanup(run.close)
            run.send(typed)
            runs.append(run)
        return runs

    def test_keys_typed_before_the_first_screen_reach_the_title_and_the_menu(self):
        for setting, typed in CASES:
            with self.subTest(setting, typed=typed), tempfile.TemporaryDirectory() as tmp:
                board = Board(tmp)
                runs = self.start_nodes(board, setting, typed)
                for node, run in enumerate(runs, start=1):
                    try:
                        code = run.wait_exit(END_LIMIT_S)
                    except subprocess.TimeoutExpired:
                        self.fail(f"node {node} still waits for a key; last bytes {run.raw()[-300:]!r}")
                    self.assertEqual(code, 0, f"node {node}: {run.raw()[-300:]!r}")
                    self.assertIn(b"Another Great Door!", run.raw(), f"node {node} left through the farewell")


if __name__ == "__main__":
    unittest.main()
