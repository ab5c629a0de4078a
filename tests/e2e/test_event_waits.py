"""The door's waits wake on what happens: a caller who hangs up in any key
wait ends the door at once (exit code 0, the request typed before on disk),
a burst from either side in chat comes through whole and in order, and an
idle door sleeps (its wake-ups are counted, not timed)."""

import glob
import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from callerline import FIXTURES  # noqa: E402
from callernode import CHAT, KEPT_REQUEST, WAITS, Node  # noqa: E402
from doorharness import binary_exists  # noqa: E402

# Far below the inactivity limit's 183 s that a hang-up used to cost, far
# above the second it takes, so a slow machine never fails it.
HANG_UP_LIMIT_S = 60
# An idle door wakes about once a second; one woken by every 55 ms tick
# would count 18 a second.
WAKE_UPS_PER_SECOND_LIMIT = 5


def context_switches(pid):
    total = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        with open(status) as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
    return total


@unittest.skipUnless(binary_exists("vorthanex"), "vorthanex is not built")
@unittest.skipUnless(os.path.exists(os.path.join(FIXTURES, "DOOR.SYS")), "no sample DOOR.SYS")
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

    def test_idle_door_wakes_about_once_a_second(self):
        node = self.node()
        node.to_menu()
        time.sleep(0.5)
        before, seconds = context_switches(node.proc.pid), 3
        time.sleep(seconds)
        wake_ups = context_switches(node.proc.pid) - before
        self.assertLess(wake_ups, WAKE_UPS_PER_SECOND_LIMIT * seconds)


if __name__ == "__main__":
    unittest.main()
