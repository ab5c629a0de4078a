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
            the title screen is complete at the caller; floor: /bin/true
            started the same way until it has ended (--core-a);
  listing   a listing page, headless and with a console, from the caller's C at the flag prompt until the
            next prompt is complete at the caller: the door's CPU time over
            all its threads, the time at the caller and the writes that
            reached the line (the caller's end is a SOCK_SEQPACKET socket
            pair, so each write arrives as one record); floor: bench_floor
            page, one write() of the same bytes for the caller's key (door,
            floor and caller on --core-a);
  chat      12 bytes the caller sends in one write until all are echoed to
            the caller; 80 keys typed ahead at the sysop's terminal until all
            are at the caller; floor: a bare echo of the same bytes;
  hangup    the caller's close at the title screen, the area menu, the flag
            prompt, the request entry and in chat, until the door has ended
            (exit code and the request typed before checked); floor: a bare
            echo noticing its caller's close.

    bench/event_path.py [BUILD_DIR] [--only idle,many,startup,listing,chat,hangup]
        [--runs 5] [--seconds 10] [--doors 128] [--core-a N] [--cores A-B] [--quick]

--quick: 1-second windows, 4 doors, 2 pages a run, --runs as given (a smoke
run, as the tests run it: not figures to quote).
BUILD_DIR defaults to $DOOR_BUILD_DIR, then build/ beside bench/; the floor
program is BUILD_DIR/bench/bench_floor.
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
from callernode import CHAT, FLAG_PROMPT, KEPT_REQUEST, MENU, TITLE, WAITS, Node  # noqa: E402
from doorharness import Door  # noqa: E402

PAGE_LINES = 18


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
    """Over `runs` windows of `seconds`, each group's wake-ups a minute and
    CPU percent of one core (all its processes' threads together) per window."""
    figures = {name: ([], []) for name in groups}
    for _ in range(runs):
        before = {name: (sum(map(benchlib.context_switches, pids)), sum(map(benchlib.cpu_ns, pids)))
                  for name, pids in groups.items()}
        start = time.monotonic()
        time.sleep(seconds)
        wall = time.monotonic() - start
        for name, pids in groups.items():
            switches, cpu = before[name]
            figures[name][0].append((sum(map(benchlib.context_switches, pids)) - switches) * 60 / wall)
            figures[name][1].append(100 * (sum(map(benchlib.cpu_ns, pids)) - cpu) / 1e9 / wall)
    return figures


def idle_figures(tmp, floor, core, runs, seconds):
    with benchlib.pinned([core]):
        waker = subprocess.Popen([floor, "wake"])
        headless = Node(os.path.join(tmp, "idle-headless"), console=False)
        console = Node(os.path.join(tmp, "idle-console"))
        os.makedirs(os.path.join(tmp, "idle-local"))
        board = Board(os.path.join(tmp, "idle-local"), log=b"")
        local = Door([board.config, "LOCAL"], cwd=board.dir)
    try:
        headless.to_menu()
        console.to_menu()
        local.wait_for_text("Please enter your name:")
        time.sleep(1)
        figures = windows(runs, seconds, {"headless": [headless.proc.pid], "console": [console.proc.pid],
                                          "local": [local.proc.pid], "floor": [waker.pid]})
    finally:
        headless.close()
        console.close()
        local.close()
        stop([waker])
    floor_wakes, floor_cpu = figures["floor"]
    print(f"idle door, door and floor on core {core}, {runs} windows of {seconds:g} s, all threads:")
    for name, what in (("headless", "headless at the area menu"), ("console", "with a console at the area menu"),
                       ("local", "local at the name prompt")):
        wakes, cpu = figures[name]
        print("    " + benchlib.beside(f"{what}, wake-ups a minute", wakes, floor_wakes, "a once-a-second waker",
                                      unit="", digits=1))
        print("    " + benchlib.beside(f"{what}, CPU % of one core", cpu, floor_cpu, "the same", unit="%",
                                      digits=4))
    print("    aim: at most 2 wake-ups a minute, headless and with a console")


def many_idle_figures(tmp, floor, cores, count, runs, seconds):
    nodes, wakers = [], []
    try:
        with benchlib.pinned(cores):
            for n in range(count):
                wakers.append(subprocess.Popen([floor, "wake"]))
                nodes.append(Node(os.path.join(tmp, f"many{n}"), console=False))
                nodes[-1].to_menu()
        time.sleep(1)
        figures = windows(runs, seconds, {"doors": [n.proc.pid for n in nodes], "floor": [w.pid for w in wakers]})
    finally:
        for node in nodes:
            node.close()
        stop(wakers)
    wakes, cpu = figures["doors"]
    print(f"{count} idle headless doors at the menu and {count} once-a-second wakers on cores "
          f"{benchlib.core_list(cores)}, {runs} windows of {seconds:g} s:")
    print("    " + benchlib.beside("CPU % of one core, all doors together", cpu, figures["floor"][1],
                                  f"{count} wakers together", unit="%", digits=4))
    print("    " + benchlib.beside("wake-ups a minute, all doors together", wakes, figures["floor"][0],
                                  f"{count} wakers together", unit="", digits=0))
    print(f"    aim: {count} idle doors under 0.02% of one core")


def startup_figures(tmp, build, core, runs):
    directory = os.path.join(tmp, "startup")
    os.makedirs(directory)
    board = Board(directory, log=b"", drop_path=directory)
    board.write("DOOR.SYS", door_sys(rate=38400))
    title = TITLE.encode()
    door_ms, true_ms = [], []

    def door_run():
        ours, theirs = socket.socketpair()
        env = dict(os.environ, DOOR_CONSOLE="none", DOOR_COM1=f"fd:{theirs.fileno()}")
        start = time.perf_counter()
        proc = subprocess.Popen([os.path.join(build, "vorthanex"), board.config], cwd=directory, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                pass_fds=(theirs.fileno(),))
        seen = b""
        while title not in seen:
            data = ours.recv(65536)
            if not data:
                raise ConnectionError("the door ended before its title")
            seen += data
        door_ms.append((time.perf_counter() - start) * 1000)
        theirs.close()
        ours.close()
        proc.kill()
        proc.wait()

    def true_run():
        ours, theirs = socket.socketpair()
        start = time.perf_counter()
        proc = subprocess.Popen(["/bin/true"], cwd=directory, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, pass_fds=(theirs.fileno(),))
        proc.wait()
        true_ms.append((time.perf_counter() - start) * 1000)
        theirs.close()
        ours.close()

    with benchlib.pinned([core]):
        door_run()  # the binary and its libraries into the page cache
        door_ms.clear()
        benchlib.alternate(runs, door_run, true_run)
    print(benchlib.beside(f"start-up until the title is complete at the caller, core {core}, {runs} runs", door_ms,
                          true_ms, "/bin/true started the same way until it ended", unit="ms", digits=2)
          + " (aim within 2.5x)")


def read_records_until(sock, marker):
    records, seen = 0, b""
    while marker not in seen:
        data = sock.recv(65536)
        if not data:
            raise ConnectionError("the line ended")
        seen += data
        records += 1
    return records, seen


def timed_pages(sock, pid, pages, prompt, cpu_ms, wall_ms, writes):
    """Pages for the caller's C, one after the other. Each page's CPU runs from
    one C to the next, so what the door does after the prompt counts too; the
    last one's until the door has settled (a few ms later)."""
    cpu = benchlib.cpu_ns(pid)
    for n in range(pages):
        start = time.perf_counter()
        sock.sendall(b"C")
        records, seen = read_records_until(sock, prompt)
        wall_ms.append((time.perf_counter() - start) * 1000)
        writes.append(records)
        if n + 1 == pages:
            time.sleep(0.005)
        cpu, before = benchlib.cpu_ns(pid), cpu
        cpu_ms.append((cpu - before) / 1e6)
    return seen


def start_door_on(board, sock, console):
    """The door with its caller's line on `sock` (an inherited descriptor);
    the sysop's terminal on a pty (the harness's emulator reads it) or none.
    Returns the process and what ends the run."""
    if console:
        original = doorharness.subprocess.Popen
        doorharness.subprocess.Popen = functools.partial(original, pass_fds=(sock.fileno(),))
        try:
            door = Door([board.config], cwd=board.dir, env={"DOOR_COM1": f"fd:{sock.fileno()}"})
        finally:
            doorharness.subprocess.Popen = original
        return door.proc, door.close
    proc = subprocess.Popen([os.path.join(os.environ["DOOR_BUILD_DIR"], "vorthanex"), board.config], cwd=board.dir,
                            env=dict(os.environ, DOOR_CONSOLE="none", DOOR_COM1=f"fd:{sock.fileno()}"),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            pass_fds=(sock.fileno(),))
    return proc, lambda: stop([proc])


def listing_figures(tmp, floor, core, runs, console, pages=20):
    directory = os.path.join(tmp, "listing-console" if console else "listing-headless")
    os.makedirs(directory)
    full_pages = runs * pages + 2  # every C of the runs brings a full page
    board = Board(directory, log=b"", drop_path=directory,
                  areas=[("Long Listing", "LONG,", "long.lst", listing(PAGE_LINES * full_pages))])
    board.write("DOOR.SYS", door_sys(rate=38400))
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    with benchlib.pinned([core]):
        proc, end_door = start_door_on(board, theirs, console)
    theirs.close()
    prompt = FLAG_PROMPT.encode()
    door_cpu, door_wall, door_writes, floor_cpu, floor_wall, floor_writes = [], [], [], [], [], []
    try:
        read_records_until(ours, TITLE.encode())
        ours.sendall(b" ")
        read_records_until(ours, MENU.encode())
        ours.sendall(b"1")
        read_records_until(ours, prompt)
        page = timed_pages(ours, proc.pid, 1, prompt, [], [], [])  # one full page's bytes, for the floor
        page_file = os.path.join(directory, "page.bin")
        with open(page_file, "wb") as f:
            f.write(page)
        floors_end, echos_end = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        with benchlib.pinned([core]):
            bare = subprocess.Popen([floor, "page", page_file], stdin=echos_end, stdout=echos_end)
        echos_end.close()
        with benchlib.pinned([core]), floors_end:
            benchlib.alternate(
                runs, lambda: timed_pages(ours, proc.pid, pages, prompt, door_cpu, door_wall, door_writes),
                lambda: timed_pages(floors_end, bare.pid, pages, prompt, floor_cpu, floor_wall, floor_writes))
        bare.wait(10)
    finally:
        ours.close()
        end_door()
    how = "with a console (its terminal emulator on the same core)" if console else "headless"
    print(f"listing page ({len(page)} bytes), door {how}, floor and caller on core {core}, "
          f"{len(door_cpu)} pages in {runs} runs:")
    print("    " + benchlib.beside("door CPU, all threads, from the key to the prompt", door_cpu, floor_cpu,
                                  "one write of the page", unit="ms", digits=3) + " (aim at most 10x)")
    print("    " + benchlib.beside("until the prompt is complete at the caller", door_wall, floor_wall,
                                  "the same", unit="ms", digits=3))
    print("    " + benchlib.beside("writes to the line", door_writes, floor_writes, "the same", unit="",
                                  digits=0) + " (aim at most 5)")


def chat_figures(tmp, floor, core, runs):
    burst, typed = b"abcdefghijkl", b"z" * 80
    caller_ms, sysop_ms, floor_burst_ms, floor_typed_ms = [], [], [], []

    def arrived(caller, data, counts):
        raw = caller.raw()
        return all(raw.count(bytes([b])) >= counts[b] + data.count(b) for b in set(data))

    def door_run(node):
        for data, sender, times in ((burst, node.caller, caller_ms), (typed, node.door, sysop_ms)):
            raw = node.caller.raw()
            counts = {b: raw.count(bytes([b])) for b in set(data)}
            start = time.perf_counter()
            sender.send(data)
            node.caller.wait_until(lambda: arrived(node.caller, data, counts), 30, "the chat's echo")
            times.append((time.perf_counter() - start) * 1000)

    def floor_run(sock):
        for data, times in ((burst, floor_burst_ms), (typed, floor_typed_ms)):
            start = time.perf_counter()
            sock.sendall(data)
            got = b""
            while len(got) < len(data):
                got += sock.recv(65536)
            times.append((time.perf_counter() - start) * 1000)

    with benchlib.pinned([core]):
        node = Node(os.path.join(tmp, "chat"))
        echo, sock = start_bare_echo(floor)
        try:
            node.door.send_key("F10")
            node.caller.wait_for_text(CHAT)
            time.sleep(0.3)
            benchlib.alternate(runs, lambda: door_run(node), lambda: floor_run(sock))
        finally:
            node.close()
            sock.close()
            echo.wait(10)
    print(f"chat, door, floor and harness on core {core}, {runs} runs:")
    print("    " + benchlib.beside("caller's 12 bytes in one write until echoed", caller_ms, floor_burst_ms,
                                  "a bare echo", unit="ms", digits=3) + " (aim < 20 ms)")
    print("    " + benchlib.beside("sysop's 80 keys typed ahead until at the caller", sysop_ms, floor_typed_ms,
                                  "a bare echo of 80 bytes", unit="ms", digits=3) + " (aim < 100 ms)")


def hang_up_figures(tmp, floor, core, runs):
    figures, floor_ms, failures = {name: [] for name, _ in WAITS}, [], []

    def door_run(run):
        for name, reach in WAITS:
            node = Node(os.path.join(tmp, f"hangup-{run}-" + name.replace(" ", "-")))
            try:
                reach(node)
                time.sleep(0.2)
                start = time.perf_counter()
                node.caller.hang_up()
                try:
                    code = node.proc.wait(300)
                    figures[name].append((time.perf_counter() - start) * 1000)
                    if code != 0:
                        failures.append(f"{name}: exit {code}")
                except subprocess.TimeoutExpired:
                    failures.append(f"{name}: still running after 300 s")
                if name == "request entry":
                    with open(os.path.join(node.board.dir, "flagged.dat"), "rb") as log:
                        if KEPT_REQUEST not in log.read():
                            failures.append("request entry: REQUEST LOST")
            finally:
                node.close()

    def floor_run():
        echo, sock = start_bare_echo(floor)
        time.sleep(0.2)
        start = time.perf_counter()
        sock.close()
        echo.wait(10)
        floor_ms.append((time.perf_counter() - start) * 1000)

    runs_done = iter(range(runs))
    with benchlib.pinned([core]):
        benchlib.alternate(runs, lambda: door_run(next(runs_done)), floor_run)
    print(f"hang-up until the door has ended, door and floor on core {core}, {runs} runs each:")
    for name, times in figures.items():
        if times:
            print("    " + benchlib.beside(name, times, floor_ms, "a bare echo noticing the close", unit="ms",
                                          digits=2))
    print(f"    aim < 1 s; failures: {', '.join(failures) or 'none'}")
    return not failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", nargs="?")
    parser.add_argument("--only", default="idle,many,startup,listing,chat,hangup")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=10.0)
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
        if "idle" in only:
            idle_figures(tmp, floor, args.core_a, runs, args.seconds)
        if "many" in only:
            many_idle_figures(tmp, floor, args.cores, args.doors, runs, args.seconds)
        if "startup" in only:
            startup_figures(tmp, build, args.core_a, runs if args.quick else max(runs, 20))
        if "listing" in only:
            listing_figures(tmp, floor, args.core_a, runs, False, pages)
            listing_figures(tmp, floor, args.core_a, runs, True, pages)
        if "chat" in only:
            chat_figures(tmp, floor, args.core_a, runs)
        if "hangup" in only and not hang_up_figures(tmp, floor, args.core_a, runs):
            sys.exit(1)


if __name__ == "__main__":
    main()
