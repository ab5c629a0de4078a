"""The door's waits wake on what happens: a caller who hangs up in any key
wait ends the door at once (exit code 0, the request typed before on disk),
and a burst from either side in chat comes through whole and in order. How
often an idle door wakes is measured by bench/idle_wakeups.py."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from callernode import CHAT, KEPT_REQUEST, WAITS, Node  # noqa: E402
from e2ecase import needs_door_and_door_sys  # noqa: E402

# Far below the inactivity limit's 183 s that a hang-up used to cost, far
# above the second it takes, so a slow machine never fails it.
HANG_UP_LIMIT_S = 60


@needs_door_and_door_sys
class EventWaitsTest(unittest.TestCase):
    def node(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        node = Node(os.path.join(tmp.name, "node"))
        self.addCleanup(node.close)
        return node

    def test_hang_up_in_each_wait_ends_the_door_with_the_request_kept(self):
        for name, reach in WAITS:
            with self.subTest(wait=name):
                node = self.node()
                reach(node)
                node.caller.hang_up()
                self.assertEqual(node.proc.wait(HANG_UP_LIMIT_S), 0)
                if name == "request entry":
                    with open(os.path.join(node.board.dir, "flagged.dat"), "rb") as log:
                        self.assertIn(KEPT_REQUEST, log.read())

    def test_chat_bursts_from_both_sides_come_through_in_order(self):
        node = self.node()
        node.door.send_key("F10")
        node.caller.wait_for_text(CHAT)
        node.caller.send(b"pasted by the caller in one write")
        node.caller.wait_for_text("pasted by the caller in one write")
        node.door.wait_for_text("pasted by the caller in one write")
        node.door.send(b"typed ahead by the sysop")
        node.caller.wait_for_text("typed ahead by the sysop")


if __name__ == "__main__":
    unittest.main()
