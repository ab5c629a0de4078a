#!/usr/bin/python3
"""Keystroke round trip through real doors beside bare C echoes, timed by a
caller in C++ (bench/line_caller), in runs that alternate with the floor's,
every process pinned to stated cores.

Each door runs headless (DOOR_CONSOLE=none) with its caller on a unix socket
pair (DOOR_COM1=fd:N); the keys are typed at the flag prompt's file-name
entry, whose echo is the typed byte itself. Each caller is a line_caller of
its own holding a second socket pair to a bare echo (bench/bench_floor echo:
one read() and one write() a key), and times the same keys on both, twelve
at a time (the entry holds twelve; between blocks it takes a fresh one): the
floor is the door's job done by the least program, with the same caller, on
the same cores. This script only starts the processes and gathers what the
callers measured; it waits on cores of its own (--script-cores, else those
of no placement).

Per placement it prints p50 and p99 over all keys of all runs, the CPU time
and context switches per echoed key of the door (all its threads) beside the
bare echo's, each counted until the process sleeps again, and the spread of
the runs' p50; each ratio ours over the floor beside its aim.

Placements (--placements, comma-separated):
  threads    the threads of a remote session's door on each kind of line
             (fd:, telnet:fd:, utf8:fd:, unix:), at its title (--core-a);
  one-core   1 door and its caller on one core (--core-a), floor likewise;
  two-cores  the door on --core-a, its caller on --core-b, floor likewise;
  8, 32, 128, 256
             that many doors and as many bare echo pairs, doors, echoes and
             callers all on --cores (4 cores unless told).

    bench/echo_roundtrip.py [BUILD_DIR] [--placements threads,one-core,two-cores,8,32,128,256]
        [--runs 5] [--keys 240] [--many-keys 48] [--core-a N] [--core-b N] [--cores A-B]
        [--script-cores A-B]

Aims: 1 thread; door CPU per key at most 1.5x the bare echo's; one core p50
1.2x and p99 1.5x; two cores p50 1.2x; 8 and 32 doors p50 1.6x, 128 2x, 256
2.5x. A figure that misses its aim is marked MISSED (the exit status stays
0: figures are not tests). BUILD_DIR defaults to $DOOR_BUILD_DIR, then
build/ beside bench/.
"""

import argparse
import os
import resource
import socket
import subprocess
import sys
import tempfile

import benchlib
from boardfixture import Board  # noqa: E402
from callerline import door_sys  # noqa: E402

TITLE = "Strike Any Key When ready!"
MENU = "ENTER CHOICE: "
NAME_ENTRY = "Enter The Name of the File: "
FLAG_PROMPT = "ONTINUE ?:"
KEYS_PER_REQUEST = 12  # the 13th keystroke of a request is its Enter
DOOR_LINE, FLOOR_LINE = 0, 1  # the lines of each line_caller
MANY_DOORS_AIMS = {8: 1.6, 32: 1.6, 128: 2.0, 256: 2.5}
THREADS_AIM = 1
CPU_AIM = 1.5


def start_door(build, directory, line_spec, pass_fds=()):
    board = Board(directory, log=b"", drop_path=directory)
    board.write("DOOR.SYS", door_sys(rate=38400))
    return subprocess.Popen([os.path.join(build, "vorthanex"), board.config], cwd=directory,
                            env=dict(os.environ, DOOR_CONSOLE="none", DOOR_COM1=line_spec),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            pass_fds=pass_fds)


def start_door_on_pair(build, directory, prefix=""):
    callers_end, doors_end = socket.socketpair()
    door = start_door(build, directory, f"{prefix}fd:{doors_end.fileno()}", (doors_end.fileno(),))
    doors_end.close()
    return door, callers_end


def start_bare_echo(floor):
    callers_end, echos_end = socket.socketpair()
    echo = subprocess.Popen([floor, "echo"], stdin=echos_end, stdout=echos_end)
    echos_end.close()
    return echo, callers_end


def end_door(door, end_line):
    """Ends a door that is not at the file-name entry; its exit status is not checked."""
    end_line.close()
    try:
        door.wait(60)
    except subprocess.TimeoutExpired:
        door.kill()
        door.wait()


class Placement:
    """Doors and bare echoes started on their cores, a line_caller for each
    pair on the callers' cores, each at its door's file-name entry."""

    def __init__(self, build, tmp, count, door_cores, caller_cores):
        floor = benchlib.floor_program(build)
        self.doors, self.echoes, self.callers = [], [], []
        with benchlib.pinned(door_cores):
            for n in range(count):
                directory = os.path.join(tmp, f"node{n}")
                os.makedirs(directory)
                self.doors.append(start_door_on_pair(build, directory))
                self.echoes.append(start_bare_echo(floor))
        with benchlib.pinned(caller_cores):
            for (door, door_end), (echo, echo_end) in zip(self.doors, self.echoes):
                caller = benchlib.LineCaller(build, [door_end, echo_end])
                caller.door_pid, caller.echo_pid = door.pid, echo.pid
                self.callers.append(caller)
        for send, expect in ((None, TITLE), (" ", MENU), ("1", FLAG_PROMPT), ("F", NAME_ENTRY)):
            self.door_step(send, expect)
        self.times = {"door": [], "floor": []}
        self.cpu_ns = {"door": 0, "floor": 0}
        self.switches = {"door": 0, "floor": 0}
        self.run_p50 = {"door": [], "floor": []}

    def door_step(self, send, expect):
        if send is not None:
            benchlib.everyone(self.callers, lambda c: ("send", DOOR_LINE, benchlib.escaped(send)))
        benchlib.everyone(self.callers, lambda c: ("expect", DOOR_LINE, benchlib.escaped(expect)))

    def run(self, which, keys):
        line = DOOR_LINE if which == "door" else FLOOR_LINE
        run_times = []
        for _ in range(0, keys, KEYS_PER_REQUEST):
            answers = benchlib.everyone(
                self.callers, lambda c: ("keys", line, c.door_pid if which == "door" else c.echo_pid,
                                         KEYS_PER_REQUEST))
            for answer in answers:
                times, counters = answer.split(";")
                cpu_ns, switches = benchlib.numbers(counters)
                run_times += benchlib.numbers(times)
                self.cpu_ns[which] += cpu_ns
                self.switches[which] += switches
            if which == "door":  # the request is logged; a fresh entry for the next keys
                self.door_step("\r", FLAG_PROMPT)
                self.door_step("F", NAME_ENTRY)
        self.times[which] += run_times
        self.run_p50[which].append(benchlib.median(run_times))

    def close(self):
        """Every caller quits its door; the count of doors that did not end with 0."""
        self.door_step("\r", FLAG_PROMPT)
        self.door_step("X", MENU)
        benchlib.everyone(self.callers, lambda c: ("send", DOOR_LINE, "Q"))
        for caller in self.callers:
            caller.close()
        failures = 0
        for door, _ in self.doors:
            try:
                failures += door.wait(timeout=60) != 0
            except subprocess.TimeoutExpired:
                door.kill()
                failures += 1
        for echo, _ in self.echoes:
            echo.wait(10)
        return failures


def measure(build, label, count, door_cores, caller_cores, runs, keys, aim_50, aim_99=None):
    keys = -(-keys // KEYS_PER_REQUEST) * KEYS_PER_REQUEST
    with tempfile.TemporaryDirectory() as tmp:
        placement = Placement(build, tmp, count, door_cores, caller_cores)
        try:
            benchlib.alternate(runs, lambda: placement.run("door", keys), lambda: placement.run("floor", keys))
        finally:
            failures = placement.close()
    times = placement.times
    keys_timed = {w: len(times[w]) for w in times}
    cpu_us = {w: placement.cpu_ns[w] / 1000 / keys_timed[w] for w in times}
    per_key = {w: placement.switches[w] / keys_timed[w] for w in times}
    spread = {w: f"{min(p):.1f}-{max(p):.1f}" for w, p in placement.run_p50.items()}
    echoes = f"{count} bare C echo{'es' if count > 1 else ''}"
    print(benchlib.beside(f"{label} ({keys_timed['door']} keys in {runs} runs)", times["door"], times["floor"],
                          echoes, aim_50=aim_50, aim_99=aim_99))
    print(f"    door CPU per echoed key {cpu_us['door']:.1f} us, bare echo {cpu_us['floor']:.1f} us: ratio "
          + benchlib.aimed(benchlib.ratio(cpu_us["door"], cpu_us["floor"]), CPU_AIM))
    print(f"    context switches per echoed key: door {per_key['door']:.2f}, bare echo {per_key['floor']:.2f}: ratio "
          f"{benchlib.ratio(per_key['door'], per_key['floor']):.2f}x; runs' p50 door {spread['door']}, "
          f"floor {spread['floor']} us; doors not ending with 0: {failures}")
    return failures


def threads_of_remote_sessions(build, core):
    """The threads of a door on each kind of line once its title has arrived;
    the count of doors that did not end when their caller hung up there."""
    counts, stuck = [], []
    with tempfile.TemporaryDirectory() as tmp, benchlib.pinned([core]):
        for n, kind in enumerate(("fd:", "telnet:fd:", "utf8:fd:", "unix:")):
            directory = os.path.join(tmp, f"node{n}")
            os.makedirs(directory)
            if kind == "unix:":
                listener = socket.socket(socket.AF_UNIX)
                path = os.path.join(tmp, "line.sock")
                listener.bind(path)
                listener.listen(1)
                door = start_door(build, directory, f"unix:{path}")
                line, _ = listener.accept()
                listener.close()
            else:
                door, line = start_door_on_pair(build, directory, kind[:-3])
            caller = benchlib.LineCaller(build, [line])
            caller.do("expect", 0, TITLE)
            counts.append((kind, int(caller.do("threads", door.pid))))
            caller.close()
            try:
                door.wait(60)
            except subprocess.TimeoutExpired:
                stuck.append(kind)
                door.kill()
                door.wait()
    most = max(n for _, n in counts)
    print(f"threads of a remote session's door at its title, core {core}: "
          + ", ".join(f"{kind} {n}" for kind, n in counts) + " -> "
          + benchlib.aimed(most, THREADS_AIM, unit="")
          + f"; doors still running 60 s after their caller hung up: {', '.join(stuck) or 'none'}")
    return len(stuck)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", nargs="?")
    parser.add_argument("--placements", default="threads,one-core,two-cores,8,32,128,256")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--keys", type=int, default=240, help="keys per caller per run, one door")
    parser.add_argument("--many-keys", type=int, default=48, help="keys per caller per run, many doors")
    parser.add_argument("--core-a", type=int, default=benchlib.last_cores(1)[0])
    parser.add_argument("--core-b", type=int, default=benchlib.last_cores(2)[0])
    parser.add_argument("--cores", type=benchlib.cores_option, default=benchlib.last_cores(4))
    parser.add_argument("--script-cores", type=benchlib.cores_option)
    args = parser.parse_args()
    build = benchlib.build_dir(args.build_dir)
    a, b, many = [args.core_a], [args.core_b], args.cores
    placements = args.placements.split(",")
    script_cores = args.script_cores or benchlib.other_cores(set(a + b + (many if any(
        p.isdigit() for p in placements) else [])))
    # Three descriptors for each of many doors: its line, the echo's, the caller's pipes.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    print(f"script on cores {benchlib.core_list(script_cores)}; ratios are ours over the floor")
    failures = 0
    with benchlib.pinned(script_cores):
        for placement in placements:
            if placement == "threads":
                failures += threads_of_remote_sessions(build, a[0])
            elif placement == "one-core":
                failures += measure(build, f"1 door, door and caller on core {a[0]}", 1, a, a, args.runs, args.keys,
                                    1.2, 1.5)
            elif placement == "two-cores":
                failures += measure(build, f"1 door on core {a[0]}, caller on core {b[0]}", 1, a, b, args.runs,
                                    args.keys, 1.2)
            else:
                count = int(placement)
                failures += measure(build, f"{count} doors, doors and callers on cores {benchlib.core_list(many)}",
                                    count, many, many, args.runs, args.many_keys, MANY_DOORS_AIMS.get(count))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
