#!/usr/bin/python3
"""How the door's waits meet what happens, each figure beside a floor measured
in the same run, in runs that alternate with the floor's (or, for what idles,
over the same windows), door and floor pinned to the same stated cores, as
medians and p99 with the ratio:

  idle      wake-ups a minute and CPU of one idle door, counted over all its
            threads: headless at the area menu, with a console at the area
            menu, local at the name prompt; floor: bench_floor wake, a process
            that wakes once a second and does nothing else (--core-a);
  many      N idle headless doors at the menu (--doors, 128) beside N
            once-a-second wakers, all on --cores (4 cores): CPU as a share of
            one core, wake-ups a minute together;
  startup   from starting the door (headless, caller on a socket pair) until
            the title screen is complete at the caller; floor: bench_hello,
            a dynamically linked C++ "hello" started the same way, until its
            hello is at the caller (--core-a);
  listing   a listing page, headless and with a console, from the caller's
            C at the flag prompt until the next prompt is complete at the
            caller: the door's CPU time over all its threads (until it sleeps
            again), the time at the caller and the writes that reached the
            line (the caller's end is a SOCK_SEQPACKET socket pair, so each
            write arrives as one record); floor: bench_floor page, one
            write() of the same bytes for the caller's key (door, floor and
            caller on --core-a);
  chat      12 bytes the caller sends in one write until all are echoed to
            the caller; 80 keys typed ahead at the sysop's terminal until all
            are at the caller; floor: a bare echo of the same bytes;
  hangup    the caller's close at the title screen, the area menu, the flag
            prompt, the request entry and in chat, until the door has ended
            (exit code and the request typed before checked); floor: a bare
            echo noticing its caller's close.

    bench/event_path.py [BUILD_DIR] [--only idle,many,startup,listing,chat,hangup]
        [--runs 5] [--seconds 120] [--doors 128] [--core-a N] [--cores A-B] [--quick]

Everything timed is timed by a caller in C++ (bench/line_caller), which
also types the sysop's keys in chat; this script starts the processes and
gathers the figures. An idle door wakes once a minute, so its windows are 120 s unless
--seconds says less (idle and many share the same windows). Each figure is
printed beside its aim and marked MISSED when it misses it; every ratio is
ours over the floor.

--quick: 1-second windows, 4 doors, 2 pages a run, --runs as given (a smoke
run, as the tests run it: not figures to quote).
BUILD_DIR defaults to $DOOR_BUILD_DIR, then build/ beside bench/; the floor
programs are under BUILD_DIR/bench.
"""

import argparse
import functools
import os
import socket
import subprocess
import sys
import tempfile
import time

import benchlib
import doorharness  # noqa: E402
from boardfixture import Board, listing  # noqa: E402
from callerline import door_sys  # noqa: E402
from callernode import CHAT, FLAG_PROMPT, KEPT_REQUEST, MENU, NAME_ENTRY, TITLE, Node  # noqa: E402
from doorharness import Door  # noqa: E402

PAGE_LINES = 18
IDLE_WAKE_UPS_AIM = 2  # a minute
MANY_IDLE_CPU_AIM = 0.02  # percent of one core, all the doors together
STARTUP_AIM = 1.4
LISTING_CPU_AIM = {False: 6, True: 8}  # headless, with a console
LISTING_WRITES_AIM = 1
CHAT_BURST_AIM_MS, CHAT_TYPED_AIM_MS, HANG_UP_AIM_MS = 20, 100, 1000


def start_bare_echo(floor):
    ours, theirs = socket.socketpair()
    proc = subprocess.Popen([floor, "echo"], stdin=theirs, stdout=theirs)
    theirs.close()
    return proc, ours


def stop(procs):
    for p in procs:
        if p.poll() is None:
            p.kill()
        p.wait()


def windows(runs, seconds, groups):
    """Over `runs` windows of `seconds`, each group's wake-ups a minute, CPU
    percent of one core and wake-ups (all its processes' threads together)
    per window."""
    figures = {name: ([], [], []) for name in groups}
    for _ in range(runs):
        before = {name: (sum(map(benchlib.context_switches, pids)), sum(map(benchlib.cpu_ns, pids)))
                  for name, pids in groups.items()}
        start = time.monotonic()
        time.sleep(seconds)
        wall = time.monotonic() - start
        for name, pids in groups.items():
            switches, cpu = before[name]
            figures[name][2].append(sum(map(benchlib.context_switches, pids)) - switches)
            figures[name][0].append(figures[name][2][-1] * 60 / wall)
            figures[name][1].append(100 * (sum(map(benchlib.cpu_ns, pids)) - cpu) / 1e9 / wall)
    return figures


class IdleDoors:
    """One idle door of each kind and a once-a-second waker on one core."""

    KINDS = (("headless", "headless at the area menu"), ("console", "with a console at the area menu"),
             ("local", "local at the name prompt"))

    def __init__(self, ends, tmp, floor, core):
        self.core = core
        with benchlib.pinned([core]):
            waker = subprocess.Popen([floor, "wake"])
            ends.append(lambda: stop([waker]))
            headless = Node(os.path.join(tmp, "idle-headless"), console=False)
            ends.append(headless.close)
            console = Node(os.path.join(tmp, "idle-console"))
            ends.append(console.close)
            os.makedirs(os.path.join(tmp, "idle-local"))
            board = Board(os.path.join(tmp, "idle-local"), log=b"")
            local = Door([board.config, "LOCAL"], cwd=board.dir)
            ends.append(local.close)
        headless.to_menu()
        console.to_menu()
        local.wait_for_text("Please enter your name:")
        self.groups = {"headless": [headless.proc.pid], "console": [console.proc.pid], "local": [local.proc.pid],
                       "floor": [waker.pid]}

    def report(self, figures, runs, seconds):
        floor_wakes, floor_cpu, _ = figures["floor"]
        print(f"idle door, door and floor on core {self.core}, {runs} windows of {seconds:g} s, all threads:")
        for name, what in self.KINDS:
            wakes, cpu, counts = figures[name]
            aim = IDLE_WAKE_UPS_AIM if name != "local" else None
            print("    " + benchlib.beside(f"{what}, wake-ups a minute", wakes, floor_wakes, "a once-a-second waker",
                                          unit="", digits=1)
                  + " -> p50 " + benchlib.aimed(benchlib.median(wakes), aim, "a minute", 1)
                  + f"; {sum(counts)} in all {runs * seconds:g} s")
            print("    " + benchlib.beside(f"{what}, CPU % of one core", cpu, floor_cpu, "the same", unit="%",
                                          digits=4))


class ManyIdleDoors:
    """`count` idle headless doors at the menu and as many wakers on `cores`."""

    def __init__(self, ends, tmp, floor, cores, count):
        self.cores, self.count = cores, count
        nodes, wakers = [], []
        ends.append(lambda: stop(wakers))
        ends.append(lambda: [node.close() for node in nodes])
        with benchlib.pinned(cores):
            for n in range(count):
                wakers.append(subprocess.Popen([floor, "wake"]))
                nodes.append(Node(os.path.join(tmp, f"many{n}"), console=False))
                nodes[-1].to_menu()
        self.groups = {"doors": [n.proc.pid for n in nodes], "wakers": [w.pid for w in wakers]}

    def report(self, figures, runs, seconds):
        wakes, cpu, counts = figures["doors"]
        count = self.count
        print(f"{count} idle headless doors at the menu and {count} once-a-second wakers on cores "
              f"{benchlib.core_list(self.cores)}, {runs} windows of {seconds:g} s:")
        print("    " + benchlib.beside("CPU % of one core, all doors together", cpu, figures["wakers"][1],
                                      f"{count} wakers together", unit="%", digits=4)
              + " -> p50 " + benchlib.aimed(benchlib.median(cpu), MANY_IDLE_CPU_AIM, "%", 4))
        print("    " + benchlib.beside("wake-ups a minute, all doors together", wakes, figures["wakers"][0],
                                      f"{count} wakers together", unit="", digits=0)
              + " -> per door p50 " + benchlib.aimed(benchlib.median(wakes) / count, IDLE_WAKE_UPS_AIM,
                                                     "a minute") + f"; {sum(counts)} in all {runs * seconds:g} s")


def idle_figures(parts, runs, seconds):
    """The idle parts (each part(ends) starts its processes and adds what ends
    them to ends) counted over the same windows, reported, ended."""
    ends = []
    try:
        started = [part(ends) for part in parts]
        time.sleep(1)  # past the menus' own output: only the idle waits are counted
        groups = {}
        for number, part in enumerate(started):
            groups.update({(number, name): pids for name, pids in part.groups.items()})
        figures = windows(runs, seconds, groups)
        for number, part in enumerate(started):
            part.report({name: figures[(number, name)] for name in part.groups}, runs, seconds)
    finally:
        for end in reversed(ends):
            end()


def startup_figures(tmp, build, core, runs):
    directory = os.path.join(tmp, "startup")
    os.makedirs(directory)
    board = Board(directory, log=b"", drop_path=directory)
    board.write("DOOR.SYS", door_sys(rate=38400))
    door_ms, hello_ms = [], []
    with benchlib.pinned([core]):
        caller = benchlib.LineCaller(build, [], cwd=directory)
    door = ("start", "com1", TITLE, os.path.join(build, "vorthanex"), board.config)
    hello = ("start", "stdout", "hello", benchlib.bench_program(build, "bench_hello"))
    try:
        caller.do(*door)  # the binaries and their libraries into the page cache
        caller.do(*hello)
        benchlib.alternate(runs, lambda: door_ms.append(float(caller.do(*door)) / 1000),
                           lambda: hello_ms.append(float(caller.do(*hello)) / 1000))
    finally:
        caller.close()
    print(benchlib.beside(f"start-up until the title is complete at the caller, door, floor and caller on core "
                          f"{core}, {runs} runs", door_ms, hello_ms,
                          "a dynamically linked C++ hello started the same way until its hello is at the caller",
                          unit="ms", digits=2, aim_50=STARTUP_AIM))


def console_door(board, sock):
    """The door with its caller's line on `sock` (an inherited descriptor) and
    the sysop's terminal on a pty, which the harness's emulator reads."""
    original = doorharness.subprocess.Popen
    doorharness.subprocess.Popen = functools.partial(original, pass_fds=(sock.fileno(),))
    try:
        return Door([board.config], cwd=board.dir, env={"DOOR_COM1": f"fd:{sock.fileno()}"})
    finally:
        doorharness.subprocess.Popen = original


def start_door_on(board, sock, console):
    """The door with its caller's line on `sock`, with a console or headless.
    Returns the process and what ends the run."""
    if console:
        door = console_door(board, sock)
        return door.proc, door.close
    proc = subprocess.Popen([os.path.join(os.environ["DOOR_BUILD_DIR"], "vorthanex"), board.config], cwd=board.dir,
                            env=dict(os.environ, DOOR_CONSOLE="none", DOOR_COM1=f"fd:{sock.fileno()}"),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            pass_fds=(sock.fileno(),))
    return proc, lambda: stop([proc])


def new_board(directory):
    os.makedirs(directory)
    board = Board(directory, log=b"", drop_path=directory)
    board.write("DOOR.SYS", door_sys(rate=38400))
    return board


class ConsoleNode:
    """A door with a console, its caller's line a socket pair held by a
    line_caller (line 0), the sysop's keyboard its line 1, any more lines
    after them."""

    def __init__(self, build, directory, more_lines=()):
        self.board = new_board(directory)
        ours, theirs = socket.socketpair()
        self.door = console_door(self.board, theirs)
        theirs.close()
        self.caller = benchlib.LineCaller(build, [ours, os.dup(self.door.keyboard_fd())] + list(more_lines))
        self.steps((None, TITLE))

    def steps(self, *steps):
        """(what the caller sends or None, what it then waits for or None), in turn."""
        for send, expect in steps:
            if send:
                self.caller.do("send", 0, benchlib.escaped(send))
            if expect:
                self.caller.do("expect", 0, benchlib.escaped(expect))

    def to_chat(self):
        self.door.send_key("F10")
        self.steps((None, CHAT))

    def close(self):
        self.caller.close()
        self.door.close()


def timed_pages(caller, line, pid, pages, prompt, cpu_ms, wall_ms, writes):
    times, reads, cpu = caller.do("pages", line, pid, pages, prompt).split(";")
    wall_ms += [t / 1000 for t in benchlib.numbers(times)]
    writes += benchlib.numbers(reads)
    cpu_ms += [ns / 1e6 for ns in benchlib.numbers(cpu)]


def listing_figures(tmp, build, floor, core, runs, console, pages=20):
    directory = os.path.join(tmp, "listing-console" if console else "listing-headless")
    os.makedirs(directory)
    full_pages = runs * pages + 2  # every C of the runs brings a full page
    board = Board(directory, log=b"", drop_path=directory,
                  areas=[("Long Listing", "LONG,", "long.lst", listing(PAGE_LINES * full_pages))])
    board.write("DOOR.SYS", door_sys(rate=38400))
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    floors_end, echos_end = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    with benchlib.pinned([core]):
        proc, end_door = start_door_on(board, theirs, console)
        caller = benchlib.LineCaller(build, [ours, floors_end])
    theirs.close()
    door_line, floor_line, prompt = 0, 1, FLAG_PROMPT
    page_file = os.path.join(directory, "page.bin")
    door_cpu, door_wall, door_writes, floor_cpu, floor_wall, floor_writes = [], [], [], [], [], []
    try:
        for send, expect in ((None, TITLE), (" ", MENU), ("1", prompt)):
            if send:
                caller.do("send", door_line, send)
            caller.do("expect", door_line, expect)
        caller.do("save", door_line, prompt, page_file)  # one full page's bytes, for the floor
        with open(page_file, "rb") as f:
            page_bytes = len(f.read())
        with benchlib.pinned([core]):
            bare = subprocess.Popen([floor, "page", page_file], stdin=echos_end, stdout=echos_end)
        echos_end.close()
        benchlib.alternate(
            runs, lambda: timed_pages(caller, door_line, proc.pid, pages, prompt, door_cpu, door_wall, door_writes),
            lambda: timed_pages(caller, floor_line, bare.pid, pages, prompt, floor_cpu, floor_wall, floor_writes))
    finally:
        caller.close()
        echos_end.close()
        end_door()
    bare.wait(10)
    how = "with a console (its terminal emulator on the same core)" if console else "headless"
    print(f"listing page ({page_bytes} bytes), door {how}, floor and caller on core {core}, "
          f"{len(door_cpu)} pages in {runs} runs:")
    print("    " + benchlib.beside("door CPU, all threads, from the key until it sleeps after the prompt", door_cpu,
                                  floor_cpu, "one write of the page", unit="ms", digits=3,
                                  aim_50=LISTING_CPU_AIM[console]))
    print("    " + benchlib.beside("until the prompt is complete at the caller", door_wall, floor_wall,
                                  "the same", unit="ms", digits=3))
    print("    " + benchlib.beside("writes to the line", door_writes, floor_writes, "the same", unit="",
                                  digits=0) + " -> p99 " + benchlib.aimed(benchlib.p99(door_writes), LISTING_WRITES_AIM,
                                                                         "", 0))


def chat_figures(tmp, build, floor, core, runs):
    burst, typed = "abcdefghijkl", "z" * 80
    caller_ms, sysop_ms, floor_burst_ms, floor_typed_ms = [], [], [], []
    with benchlib.pinned([core]):
        echo, echo_end = start_bare_echo(floor)
        node = ConsoleNode(build, os.path.join(tmp, "chat"), [echo_end])
    door_line, keyboard, floor_line, pid = 0, 1, 2, node.door.proc.pid
    try:
        node.to_chat()

        def door_run():
            caller_ms.append(float(node.caller.do("typed", door_line, pid, burst, door_line)) / 1000)
            sysop_ms.append(float(node.caller.do("typed", keyboard, pid, typed, door_line)) / 1000)

        def floor_run():
            floor_burst_ms.append(float(node.caller.do("typed", floor_line, echo.pid, burst, floor_line)) / 1000)
            floor_typed_ms.append(float(node.caller.do("typed", floor_line, echo.pid, typed, floor_line)) / 1000)

        benchlib.alternate(runs, door_run, floor_run)
    finally:
        node.close()
        echo.wait(10)
    print(f"chat, door, floor and caller on core {core}, {runs} runs:")
    for what, ours, floor_ms, floor_name, aim in (
            ("caller's 12 bytes in one write until echoed", caller_ms, floor_burst_ms, "a bare echo",
             CHAT_BURST_AIM_MS),
            ("sysop's 80 keys typed ahead until at the caller", sysop_ms, floor_typed_ms, "a bare echo of 80 bytes",
             CHAT_TYPED_AIM_MS)):
        print("    " + benchlib.beside(what, ours, floor_ms, floor_name, unit="ms", digits=3) + " -> p99 "
              + benchlib.aimed(benchlib.p99(ours), aim, "ms", 3))


# Each wait of the door as the caller reaches it from the title: what it sends, what it waits for.
HANG_UP_WAITS = [
    ("title screen", ()),
    ("area menu", ((" ", MENU),)),
    ("flag prompt", ((" ", MENU), ("1", FLAG_PROMPT))),
    ("request entry", ((" ", MENU), ("1", FLAG_PROMPT), ("F", NAME_ENTRY), (KEPT_REQUEST.decode() + "\r", FLAG_PROMPT),
                       ("F", NAME_ENTRY), ("HALF", "HALF"))),
    ("chat", None),
]


def hang_up_figures(tmp, build, floor, core, runs):
    figures, floor_ms, failures = {name: [] for name, _ in HANG_UP_WAITS}, [], []

    def door_run(run):
        for name, steps in HANG_UP_WAITS:
            node = ConsoleNode(build, os.path.join(tmp, f"hangup-{run}-" + name.replace(" ", "-")))
            try:
                node.to_chat() if steps is None else node.steps(*steps)
                node.caller.do("asleep", node.door.proc.pid)
                took = float(node.caller.do("hangup", 0, node.door.proc.pid)) / 1000
                try:
                    code = node.door.proc.wait(300)
                    figures[name].append(took)
                    if code != 0:
                        failures.append(f"{name}: exit {code}")
                except subprocess.TimeoutExpired:
                    failures.append(f"{name}: still running after 300 s")
                if name == "request entry" and KEPT_REQUEST not in node.board.read("flagged.dat"):
                    failures.append("request entry: REQUEST LOST")
            finally:
                node.close()

    def floor_run():
        echo, echo_end = start_bare_echo(floor)
        caller = benchlib.LineCaller(build, [echo_end])
        caller.do("asleep", echo.pid)
        floor_ms.append(float(caller.do("hangup", 0, echo.pid)) / 1000)
        caller.close()
        echo.wait(10)

    runs_done = iter(range(runs))
    with benchlib.pinned([core]):
        benchlib.alternate(runs, lambda: door_run(next(runs_done)), floor_run)
    print(f"hang-up until the door has ended, door, floor and caller on core {core}, {runs} runs each:")
    for name, times in figures.items():
        if times:
            print("    " + benchlib.beside(name, times, floor_ms, "a bare echo noticing the close", unit="ms",
                                          digits=2) + " -> p99 "
                  + benchlib.aimed(benchlib.p99(times), HANG_UP_AIM_MS, "ms", 2))
    print(f"    failures: {', '.join(failures) or 'none'}")
    return not failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", nargs="?")
    parser.add_argument("--only", default="idle,many,startup,listing,chat,hangup")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=120.0, help="idle windows (an idle door wakes once a minute)")
    parser.add_argument("--doors", type=int, default=128)
    parser.add_argument("--core-a", type=int, default=benchlib.last_cores(1)[0])
    parser.add_argument("--cores", type=benchlib.cores_option, default=benchlib.last_cores(4))
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()
    if args.quick:
        args.seconds, args.doors = 1.0, 4
    runs = args.runs if args.quick else max(5, args.runs)
    pages = 2 if args.quick else 20
    build = benchlib.build_dir(args.build_dir)
    floor = benchlib.floor_program(build)
    only = args.only.split(",")
    with tempfile.TemporaryDirectory() as tmp:
        idle_parts = []
        if "idle" in only:
            idle_parts.append(lambda ends: IdleDoors(ends, tmp, floor, args.core_a))
        if "many" in only:
            idle_parts.append(lambda ends: ManyIdleDoors(ends, tmp, floor, args.cores, args.doors))
        if idle_parts:
            idle_figures(idle_parts, runs, args.seconds)
        if "startup" in only:
            startup_figures(tmp, build, args.core_a, runs if args.quick else max(runs, 20))
        if "listing" in only:
            listing_figures(tmp, build, floor, args.core_a, runs, False, pages)
            listing_figures(tmp, build, floor, args.core_a, runs, True, pages)
        if "chat" in only:
            chat_figures(tmp, build, floor, args.core_a, runs)
        if "hangup" in only and not hang_up_figures(tmp, build, floor, args.core_a, runs):
            sys.exit(1)


if __name__ == "__main__":
    main()
