"""The wall clock set under a running door, on the real binary: a session
that lives through a daylight-saving fall-back keeps its minutes.
libfaketime moves the door's wall clock and leaves its monotonic clock
alone, as the kernel does when the clock is set. Once the caller is at the
menu, the wall clock is set to a moment before the change, as NTP would set
it; the time zone's own rules then turn 02:00 daylight time into 01:00
standard time while the caller is still there.
"""

import calendar
import glob
import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import CALLER, Board  # noqa: E402
from doorharness import Door, binary_exists, dump_rows  # noqa: E402

# 2026-11-01 02:00 EDT, when New York's clocks go back to 01:00 EST.
FALL_BACK = calendar.timegm((2026, 11, 1, 6, 0, 0, 0, 0, 0))
# The session begins this long before the change, and the clock is set to
# SECONDS_BEFORE it: a loaded machine may take its time to reach the menu.
STARTED_BEFORE = 600
SECONDS_BEFORE = 2


def libfaketime():
    found = sorted(glob.glob("/usr/lib/*/faketime/libfaketime.so.1") + glob.glob("/usr/lib/faketime/libfaketime.so.1"))
    return found[0] if found else None


class FakedWallClock:
    """The door's wall clock: the host's moved by an offset that a file holds
    and the test may change; every reading of the door's reads the file."""

    def __init__(self, directory, offset):
        self.path = os.path.join(directory, "faketime")
        self.set(offset)

    def set(self, offset):
        self.offset = int(offset)
        with open(self.path + ".new", "w") as f:
            f.write(f"{self.offset:+d}")
        os.replace(self.path + ".new", self.path)

    def now(self):
        return time.time() + self.offset

    def env(self):
        # A sanitizer's run-time wants to come first; libfaketime only wraps the clock calls.
        asan = ":".join(o for o in (os.environ.get("ASAN_OPTIONS", ""), "verify_asan_link_order=0") if o)
        return {"LD_PRELOAD": libfaketime(), "FAKETIME_TIMESTAMP_FILE": self.path, "FAKETIME_NO_CACHE": "1",
                "FAKETIME_DONT_FAKE_MONOTONIC": "1", "TZ": "America/New_York", "ASAN_OPTIONS": asan}


@unittest.skipUnless(binary_exists("vorthanex"), "vorthanex is not built")
@unittest.skipUnless(libfaketime(), "libfaketime is not installed (tools/ensure-deps installs it)")
@unittest.skipUnless(os.path.exists("/usr/share/zoneinfo/America/New_York"), "no tz database")
class WallClockSetTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self._tmp.cleanup)

    def test_a_session_through_a_daylight_saving_fall_back_keeps_its_minutes(self):
        board = Board(self._tmp.name)
        clock = FakedWallClock(self._tmp.name, FALL_BACK - STARTED_BEFORE - time.time())
        with Door([board.config, "LOCAL"], cwd=board.dir, env=clock.env()) as door:
            door.wait_for_text("Please enter your name:")
            door.send(CALLER.encode() + b"\r")
            door.wait_for_text("Strike Any Key When ready!")
            door.send(b" ")
            door.wait_for_text("OR ENTER CHOICE:")
            clock.set(FALL_BACK - SECONDS_BEFORE - time.time())
            while clock.now() < FALL_BACK + 1:
                time.sleep(0.05)
            # F7 redraws the minutes, and the key wait that follows checks the time limit.
            door.send_key("F7")
            door.wait_for_text("Time Left : 65")
            rows = dump_rows(door.dump())
            self.assertEqual(rows[23][65:79], "Time On  :   0")
            door.send(b"Q")
            door.wait_for_text("Another Great Door!")
            self.assertEqual(door.wait_exit(timeout=30), 0)
            self.assertNotIn(b"expired", door.raw_output())

if __name__ == "__main__":
    unittest.main()
