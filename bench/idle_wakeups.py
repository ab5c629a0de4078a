#!/usr/bin/python3
"""An idle door sleeps: the wake-ups a minute of a door at the area menu with
a console (all its threads), beside a process that wakes once a second and
does nothing else, over the same windows, both pinned to one core, as
medians and p99 with the ratio ours over the floor, beside the aim of at
most 2 a minute. The door wakes once a minute, so a window is 120 s unless
--seconds says less (a quick run). Fails (exit status 1) when the door's
median reaches 5 a second: a door woken by every 55 ms tick of the BIOS
clock would count 18.

    bench/idle_wakeups.py [BUILD_DIR] [--runs 5] [--seconds 120] [--core N]

BUILD_DIR defaults to $DOOR_BUILD_DIR, then build/ beside bench/; the floor
program is BUILD_DIR/bench/bench_floor.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

import benchlib
from callernode import Node  # noqa: E402
from event_path import stop, windows  # noqa: E402

WAKE_UPS_PER_SECOND_LIMIT = 5
WAKE_UPS_A_MINUTE_AIM = 2


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", nargs="?")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=120.0, help="each window (the door wakes once a minute)")
    parser.add_argument("--core", type=int, default=benchlib.last_cores(1)[0])
    args = parser.parse_args()
    floor = benchlib.floor_program(benchlib.build_dir(args.build_dir))
    runs = max(5, args.runs)
    with tempfile.TemporaryDirectory() as tmp:
        with benchlib.pinned([args.core]):
            waker = subprocess.Popen([floor, "wake"])
            node = Node(os.path.join(tmp, "node"))
        try:
            node.to_menu()
            time.sleep(1)  # past the menu's own output: only the idle wait is counted
            figures = windows(runs, args.seconds, {"door": [node.proc.pid], "floor": [waker.pid]})
        finally:
            node.close()
            stop([waker])
    door, waker_figures, door_counts = figures["door"][0], figures["floor"][0], figures["door"][2]
    print(f"idle door with a console at the area menu, door and floor on core {args.core}, "
          f"{runs} windows of {args.seconds:g} s, all threads:")
    print("    " + benchlib.beside("wake-ups a minute", door, waker_figures, "a once-a-second waker", unit="",
                                  digits=1) + " -> p50 "
          + benchlib.aimed(benchlib.median(door), WAKE_UPS_A_MINUTE_AIM, "a minute", 1)
          + f"; {sum(door_counts)} in all {runs * args.seconds:g} s")
    if benchlib.median(door) >= WAKE_UPS_PER_SECOND_LIMIT * 60:
        print(f"    FAILED: an idle door must wake fewer than {WAKE_UPS_PER_SECOND_LIMIT} times a second")
        sys.exit(1)
    print(f"    within the limit of {WAKE_UPS_PER_SECOND_LIMIT} a second")


if __name__ == "__main__":
    main()
