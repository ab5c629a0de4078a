#!/usr/bin/python3
"""Keystroke round trip through real doors beside bare C echoes, in runs that
alternate with the floor's, every process pinned to stated cores.

Each door runs headless (DOOR_CONSOLE=none) with its caller on a unix socket
pair (DOOR_COM1=fd:N); the keys are typed at the flag prompt's file-name
entry, whose echo is the typed byte itself. Each caller is a process of its
own holding a second socket pair to a bare echo (bench/bench_floor echo: one
read() and one write() a key), and times the same keys on both: the floor is
the door's job done by the least program, with the same caller, on the same
cores. Per placement it prints p50 and p99 over all keys of all runs, the
door's context switches per echoed key (all its threads) beside the bare
echo's, and the spread of the runs' p50.

Placements (--placements, comma-separated):
  one-core   1 door and its caller on one core (--core-a), floor likewise;
  two-cores  the door on --core-a, its caller on --core-b, floor likewise;
  32, 128    that many doors and as many bare echo pairs, doors, echoes and
             callers all on --cores (4 cores unless told).

    bench/echo_roundtrip.py [BUILD_DIR] [--placements one-core,two-cores,32,128]
        [--runs 5] [--keys 240] [--many-keys 48] [--core-a N] [--core-b N] [--cores A-B]

Aims: one core p50 within 1.3x and p99 within 2x of the floor, one context
switch per key; separate cores within 1.1x; 32 doors p50 within 2x, 128
within 2.5x. BUILD_DIR defaults to $DOOR_BUILD_DIR, then build/ beside bench/.
"""

import argparse
import multiprocessing
import os
import socket
import subprocess
import sys
import tempfile
import time

import benchlib
from boardfixture import Board  # noqa: E402
from callerline import door_sys  # noqa: E402

TITLE = b"Strike Any Key When ready!"
MENU = b"ENTER CHOICE: "
NAME_ENTRY = b"Enter The Name of the File: "
FLAG_PROMPT = b"ONTINUE ?:"
KEYS_PER_REQUEST = 12  # the 13th keystroke of a request is its Enter
SETTLE_S = 0.002  # after the last key of a batch, before its context switches are read: the echo has blocked again
FORK = multiprocessing.get_context("fork")


class Line:
    """The caller's end of a line, keeping what came after what was waited for."""

    def __init__(self, sock):
        self.sock, self.rest = sock, b""

    def read_until(self, marker):
        while marker not in self.rest:
            data = self.sock.recv(65536)
            if not data:
                raise ConnectionError(f"the line ended before {marker!r}")
            self.rest += data
        self.rest = self.rest[self.rest.index(marker) + len(marker):]

    def send(self, data):
        self.sock.sendall(data)

    def time_keys(self, count):
        times = []
        for n in range(count):
            key = bytes([ord("A") + n % KEYS_PER_REQUEST])
            start = time.perf_counter_ns()
            self.sock.sendall(key)
            self.read_until(key)
            times.append((time.perf_counter_ns() - start) / 1000)
        return times


def caller(door_end, door_pid, floor_end, floor_pid, cores, orders):
    """One caller: to the door's file-name entry, then keys on the line each
    order names, with the context switches of the process at the other end."""
    os.sched_setaffinity(0, cores)
    door, floor = Line(door_end), Line(floor_end)
    door.read_until(TITLE)
    door.send(b" ")
    door.read_until(MENU)
    door.send(b"1")
    door.read_until(FLAG_PROMPT)
    door.send(b"F")
    door.read_until(NAME_ENTRY)
    orders.send("ready")
    while True:
        order, keys = orders.recv()
        if order == "quit":
            break
        times, switches = [], 0
        if order == "floor":
            before = benchlib.context_switches(floor_pid)
            times = floor.time_keys(keys)
            time.sleep(SETTLE_S)
            switches = benchlib.context_switches(floor_pid) - before
        else:
            for _ in range(0, keys, KEYS_PER_REQUEST):
                before = benchlib.context_switches(door_pid)
                times += door.time_keys(KEYS_PER_REQUEST)
                time.sleep(SETTLE_S)
                switches += benchlib.context_switches(door_pid) - before
                door.send(b"\r")  # the request is logged; a fresh entry for the next keys
                door.read_until(FLAG_PROMPT)
                door.send(b"F")
                door.read_until(NAME_ENTRY)
        orders.send((times, switches))
    door.send(b"\r")
    door.read_until(FLAG_PROMPT)
    door.send(b"X")
    door.read_until(MENU)
    door.send(b"Q")
    orders.send("done")


def start_door(build, directory):
    board = Board(directory, log=b"", drop_path=directory)
    board.write("DOOR.SYS", door_sys(rate=38400))
    callers_end, doors_end = socket.socketpair()
    door = subprocess.Popen([os.path.join(build, "vorthanex"), board.config], cwd=directory,
                            env=dict(os.environ, DOOR_CONSOLE="none", DOOR_COM1=f"fd:{doors_end.fileno()}"),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            pass_fds=(doors_end.fileno(),))
    doors_end.close()
    return door, callers_end


def start_bare_echo(floor):
    callers_end, echos_end = socket.socketpair()
    echo = subprocess.Popen([floor, "echo"], stdin=echos_end, stdout=echos_end)
    echos_end.close()
    return echo, callers_end


class Placement:
    """Doors and bare echoes started on their cores, their callers on theirs."""

    def __init__(self, build, tmp, count, door_cores, caller_cores):
        floor = benchlib.floor_program(build)
        self.doors, self.echoes, self.callers, self.orders = [], [], [], []
        with benchlib.pinned(door_cores):
            for n in range(count):
                directory = os.path.join(tmp, f"node{n}")
                os.makedirs(directory)
                self.doors.append(start_door(build, directory))
                self.echoes.append(start_bare_echo(floor))
        for (door, door_end), (echo, echo_end) in zip(self.doors, self.echoes):
            ours, theirs = FORK.Pipe()
            process = FORK.Process(target=caller, args=(door_end, door.pid, echo_end, echo.pid, caller_cores, theirs))
            process.start()
            self.callers.append(process)
            self.orders.append(ours)
        for orders in self.orders:
            if not orders.poll(120) or orders.recv() != "ready":
                raise RuntimeError("a door never reached its file-name entry")
        self.times = {"door": [], "floor": []}
        self.switches = {"door": 0, "floor": 0}
        self.run_p50 = {"door": [], "floor": []}

    def run(self, which, keys):
        for orders in self.orders:
            orders.send((which, keys))
        run_times = []
        for orders in self.orders:
            times, switches = orders.recv()
            run_times += times
            self.switches[which] += switches
        self.times[which] += run_times
        self.run_p50[which].append(benchlib.median(run_times))

    def close(self):
        """Every caller quits its door; the count of doors that did not end with 0."""
        for orders in self.orders:
            orders.send(("quit", 0))
        for orders in self.orders:
            orders.poll(60) and orders.recv()
        failures = 0
        for door, end in self.doors:
            try:
                failures += door.wait(timeout=60) != 0
            except subprocess.TimeoutExpired:
                door.kill()
                failures += 1
            end.close()
        for echo, end in self.echoes:
            end.close()
            echo.wait(10)
        for process in self.callers:
            process.join(10)
        return failures


def measure(build, label, count, door_cores, caller_cores, runs, keys):
    keys = -(-keys // KEYS_PER_REQUEST) * KEYS_PER_REQUEST
    with tempfile.TemporaryDirectory() as tmp:
        placement = Placement(build, tmp, count, door_cores, caller_cores)
        try:
            benchlib.alternate(runs, lambda: placement.run("door", keys), lambda: placement.run("floor", keys))
        finally:
            failures = placement.close()
    times, per_key = placement.times, {w: placement.switches[w] / len(placement.times[w]) for w in placement.times}
    spread = {w: f"{min(p):.1f}-{max(p):.1f}" for w, p in placement.run_p50.items()}
    print(benchlib.beside(f"{label} ({len(times['door'])} keys in {runs} runs)", times["door"], times["floor"],
                          f"{count} bare C echo{'es' if count > 1 else ''}"))
    print(f"    context switches per echoed key: door {per_key['door']:.2f}, bare echo {per_key['floor']:.2f}; "
          f"runs' p50 door {spread['door']}, floor {spread['floor']} us; doors not ending with 0: {failures}")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", nargs="?")
    parser.add_argument("--placements", default="one-core,two-cores,32,128")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--keys", type=int, default=240, help="keys per caller per run, one door")
    parser.add_argument("--many-keys", type=int, default=48, help="keys per caller per run, many doors")
    parser.add_argument("--core-a", type=int, default=benchlib.last_cores(1)[0])
    parser.add_argument("--core-b", type=int, default=benchlib.last_cores(2)[0])
    parser.add_argument("--cores", type=benchlib.cores_option, default=benchlib.last_cores(4))
    args = parser.parse_args()
    build = benchlib.build_dir(args.build_dir)
    a, b, many = [args.core_a], [args.core_b], args.cores
    failures = 0
    for placement in args.placements.split(","):
        if placement == "one-core":
            failures += measure(build, f"1 door, door and caller on core {a[0]}", 1, a, a, args.runs, args.keys)
        elif placement == "two-cores":
            failures += measure(build, f"1 door on core {a[0]}, caller on core {b[0]}", 1, a, b, args.runs, args.keys)
        else:
            count = int(placement)
            failures += measure(build, f"{count} doors, doors and callers on cores {benchlib.core_list(many)}", count,
                                many, many, args.runs, args.many_keys)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
