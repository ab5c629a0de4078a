"""The wall clock set back under a running door, on the real binary: a
session that lives through a daylight-saving fall-back keeps its minutes.
libfaketime moves the door's wall clock to a few seconds before the change
and leaves its monotonic clock alone, as the kernel does when the clock is
set; the time zone's own rules then turn 02:00 daylight time into 01:00
standard time while the caller is at the menu."""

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
SECONDS_BEFORE = 4


def libfaketime():
    found = sorted(glob.glob("/usr/lib/*/faketime/libfaketime.so.1") + glob.glob("/usr/lib/faketime/libfaketime.so.1"))
    return found[0] if found else None


def faked_wall_clock_env(offset):
    # A sanitizer's run-time wants to come first; libfaketime only wraps the clock calls.
    asan = ":".join(o for o in (os.environ.get("ASAN_OPTIONS", ""), "verify_asan_link_order=0") if o)
    return {"LD_PRELOAD": libfaketime(), "FAKETIME": f"{offset:+d}", "FAKETIME_DONT_FAKE_MONOTONIC": "1",
            "TZ": "America/New_York", "ASAN_OPTIONS": asan}


@unittest.skipUnless(binary_exists("vorthanex"), "vorthanex is not built")
@unittest.skipUnless(libfaketime(), "libfaketime is not installed (tools/ensure-deps installs it)")
@unittest.skipUnless(os.path.exists("/usr/share/zoneinfo/America/New_York"), "no tz database")
class WallClockSetTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self._tmp.cleanup)

    def test_a_session_through_a_daylight_saving_fall_back_keeps_its_minutes(self):
        board = Board(self._tmp.name)
        offset = int(FALL_BACK - SECONDS_BEFORE - time.time())
        with Door([board.config, "LOCAL"], cwd=board.dir, env=faked_wall_clock_env(offset)) as door:
            door.wait_for_text("Please enter your name:")
            door.send(CALLER.encode() + b"\r")
            door.wait_for_text("Strike Any Key When ready!")
            door.send(b" ")
            door.wait_for_text("OR ENTER CHOICE:")
            self.assertLess(time.time() + offset, FALL_BACK, "the session began in daylight time")
            # The door's wall clock is the host's moved by the offset: the
            # change has come once it reads a moment past 02:00 EDT.
            while time.time() + offset < FALL_BACK + 1:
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
