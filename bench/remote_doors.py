#!/usr/bin/python3
"""Remote doors under load, each caller on a socket the door listens on:

  1. CPU of one door waiting 30 s at the area menu for its caller's key
     (utime + stime from /proc/PID/stat); aim under 0.5% of one core; then
     the write() calls the door process makes for one listing page;
  2. 32 doors with 32 callers at once, each going title -> menu -> three
     listing pages -> menu -> quit: wall time, and the time from a caller's
     key to the screen it asked for (p50 / p99).

    bench/remote_doors.py [BUILD_DIR] [--seconds N] [--doors N]

BUILD_DIR defaults to $DOOR_BUILD_DIR, then build/ beside this folder.
"""

import argparse
import os
import sys
import tempfile
import threading
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
os.environ.setdefault("DOOR_SOURCE_DIR", SOURCE_DIR)

from boardfixture import Board  # noqa: E402
from callerline import Caller, door_sys, free_port  # noqa: E402
from doorharness import Door  # noqa: E402

AIM_PERCENT = 0.5
MENU = "OR ENTER CHOICE:"
PROMPT = "ONTINUE ?:"


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat", "rb") as stat:
        fields = stat.read().rsplit(b")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def start_door(directory):
    board = Board(directory, log=b"", drop_path=directory)
    board.write("DOOR.SYS", door_sys(rate=38400))
    port = free_port()
    door = Door([board.config], cwd=board.dir, env={"DOOR_COM1": f"listen:127.0.0.1:{port}"})
    return door, Caller.connect(port, timeout=60)


def write_calls(pid):
    with open(f"/proc/{pid}/io") as io:
        for line in io:
            if line.startswith("syscw:"):
                return int(line.split()[1])
    return -1


def timed_key(caller, key, text, times):
    """Sends a key, waits for the text it brings; the text must be new on the screen."""
    caller.clear_screen_copy()
    start = time.monotonic()
    caller.send(key)
    caller.wait_for_text(text, timeout=60)
    times.append(time.monotonic() - start)


def idle_cpu(seconds):
    with tempfile.TemporaryDirectory() as tmp:
        door, caller = start_door(tmp)
        with door, caller:
            caller.wait_for_text("Strike Any Key When ready!")
            caller.send(b" ")
            caller.wait_for_text(MENU)
            time.sleep(1)
            before = cpu_seconds(door.proc.pid)
            time.sleep(seconds)
            used = cpu_seconds(door.proc.pid) - before
            writes_before = write_calls(door.proc.pid)
            caller.send(b"1")
            caller.wait_for_text("FILE0018.ZIP")
            time.sleep(0.5)
            page_writes = write_calls(door.proc.pid) - writes_before
            caller.send(b"xq")
            door.wait_exit()
    percent = 100 * used / seconds
    print(f"remote door waiting at a prompt for {seconds} s: {used:.3f} s CPU = {percent:.3f}% of a core "
          f"(aim < {AIM_PERCENT}%)")
    print(f"one listing page on the caller's line: {page_writes} write() calls by the door process in all "
          f"(caller's line, local console, wake-ups)")


def one_session(door, caller, times, failures):
    try:
        caller.wait_for_text("Strike Any Key When ready!", timeout=60)
        timed_key(caller, b" ", MENU, times)
        timed_key(caller, b"1", "FILE0018.ZIP", times)
        timed_key(caller, b"C", "FILE0036.ZIP", times)
        timed_key(caller, b"C", "FILE0040.ZIP", times)
        timed_key(caller, b"C", MENU, times)
        caller.send(b"q")
        if door.wait_exit(timeout=60) != 0:
            failures.append("exit code")
    except Exception as error:  # noqa: BLE001 - a bench reports and goes on
        failures.append(repr(error))


def many_doors(count):
    with tempfile.TemporaryDirectory() as tmp:
        pairs = []
        for n in range(count):
            directory = os.path.join(tmp, f"node{n}")
            os.makedirs(directory)
            pairs.append(start_door(directory))
        times, failures = [], []
        start = time.monotonic()
        threads = [threading.Thread(target=one_session, args=(d, c, times, failures)) for d, c in pairs]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        wall = time.monotonic() - start
        for door, caller in pairs:
            caller.close()
            door.close()
    times.sort()
    p50 = times[len(times) // 2] * 1000 if times else float("nan")
    p99 = times[min(len(times) - 1, len(times) * 99 // 100)] * 1000 if times else float("nan")
    print(f"{count} doors with {count} callers: all sessions done in {wall:.2f} s; key to screen "
          f"p50 {p50:.1f} ms, p99 {p99:.1f} ms over {len(times)} keys; failures: {len(failures)}")
    for failure in failures[:5]:
        print("  ", failure)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", nargs="?")
    parser.add_argument("--seconds", type=int, default=30)
    parser.add_argument("--doors", type=int, default=32)
    args = parser.parse_args()
    build = args.build_dir or os.environ.get("DOOR_BUILD_DIR") or os.path.join(SOURCE_DIR, "build")
    os.environ["DOOR_BUILD_DIR"] = os.path.abspath(build)
    idle_cpu(args.seconds)
    many_doors(args.doors)


if __name__ == "__main__":
    main()
