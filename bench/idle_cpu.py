#!/usr/bin/python3
"""CPU the door uses while it waits at a key prompt: vorthanex in local mode
on a pseudo-terminal, waiting at "Please enter your name:", measured over
30 seconds from utime + stime in /proc/PID/stat. Aim: under 0.5% of one core.

    bench/idle_cpu.py [BUILD_DIR] [--seconds N]

BUILD_DIR defaults to $DOOR_BUILD_DIR, then build/ beside this folder.
Prints the figure; exits 1 when the prompt never came or the door ended.
"""

import argparse
import fcntl
import os
import pty
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

PROMPT = b"Please enter your name:"
AIM_PERCENT = 0.5
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat", "rb") as stat:
        fields = stat.read().rsplit(b")", 1)[1].split()
    # utime and stime are fields 14 and 15; fields[0] here is field 3 (state).
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def drain(fd, seen, timeout_s):
    ready, _, _ = select.select([fd], [], [], timeout_s)
    if not ready:
        return seen
    try:
        return seen + os.read(fd, 65536)
    except OSError:
        return seen


def start_door(binary, workdir):
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = dict(os.environ, TERM="xterm")
    env.pop("DOOR_CONSOLE", None)
    door = subprocess.Popen([binary, "door.cfg", "LOCAL"], cwd=workdir, env=env,
                            stdin=slave, stdout=slave, stderr=slave,
                            start_new_session=True, close_fds=True)
    os.close(slave)
    return door, master


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", nargs="?",
                        default=os.environ.get("DOOR_BUILD_DIR", os.path.join(SOURCE_DIR, "build")))
    parser.add_argument("--seconds", type=float, default=30.0)
    args = parser.parse_args()

    binary = os.path.abspath(os.path.join(args.build_dir, "vorthanex"))
    if not os.access(binary, os.X_OK):
        sys.exit(f"idle_cpu: no door binary at {binary}")
    workdir = tempfile.mkdtemp(prefix="idle-cpu-")
    try:
        shutil.copy(os.path.join(SOURCE_DIR, "examples", "door.cfg"), workdir)
        open(os.path.join(workdir, "flagged.dat"), "wb").close()
        door, master = start_door(binary, workdir)
        try:
            seen, deadline = b"", time.monotonic() + 30
            while PROMPT not in seen and time.monotonic() < deadline and door.poll() is None:
                seen = drain(master, seen, 0.5)
            if PROMPT not in seen:
                sys.exit("idle_cpu: the door never asked for a name")

            start_cpu, start_wall = cpu_seconds(door.pid), time.monotonic()
            end = start_wall + args.seconds
            while time.monotonic() < end and door.poll() is None:
                drain(master, b"", min(1.0, end - time.monotonic()))
            if door.poll() is not None:
                sys.exit(f"idle_cpu: the door ended while waiting (exit code {door.returncode})")
            used = cpu_seconds(door.pid) - start_cpu
            wall = time.monotonic() - start_wall
        finally:
            if door.poll() is None:
                door.terminate()
                try:
                    door.wait(10)
                except subprocess.TimeoutExpired:
                    door.kill()
                    door.wait()
            os.close(master)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)

    percent = 100.0 * used / wall
    verdict = "within" if percent < AIM_PERCENT else "ABOVE"
    print(f"idle CPU at the name prompt: {used:.3f} s in {wall:.1f} s = {percent:.3f}% of one core "
          f"({verdict} the {AIM_PERCENT}% aim)")


if __name__ == "__main__":
    main()
