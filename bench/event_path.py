#!/usr/bin/python3
"""How the door's waits meet what happens, each figure beside a floor
measured in the same run:

  1. wake-ups per second of an idle door, counted over all its threads
     (voluntary + involuntary context switches in /proc/PID/task/*/status),
     local at the name prompt and remote at the area menu; floor: a bare
     process blocked in read();
  2. CPU of 64 idle remote doors together, all threads (schedstat); floor:
     64 bare blocked processes;
  3. chat: 12 bytes the caller sends in one write, until all are echoed to
     the caller; 80 keys typed ahead at the sysop's terminal, until all are on
     the caller's screen; floor: `cat` echoing the same bytes on a socket;
  4. a listing page, from the caller's key to the prompt complete at the
     caller: the door's CPU time over all its threads (/proc/PID/task/*/
     schedstat) and the writes that reached the line (the caller's end is a
     SOCK_SEQPACKET socket pair, so each write arrives as one record); floor:
     `cat` echoing the page's bytes in one write;
  5. hang-up at the title screen, the area menu, the flag prompt, the
     request entry and in chat: from the caller's close until the door has
     ended (exit code and the request typed before checked); floor: `cat`
     on a socket noticing its peer's close.

    bench/event_path.py [BUILD_DIR] [--seconds N] [--doors N]

BUILD_DIR defaults to $DOOR_BUILD_DIR, then build/ beside this folder.
"""

import argparse
import functools
import glob
import os
import socket
import subprocess
import sys
import tempfile
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))

import doorharness  # noqa: E402
from boardfixture import Board  # noqa: E402
from callerline import door_sys  # noqa: E402
from callernode import CHAT, FLAG_PROMPT, KEPT_REQUEST, MENU, TITLE, WAITS, Node  # noqa: E402
from doorharness import Door  # noqa: E402


def context_switches(pid):
    total = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return total


def door_cpu_ns(pid):
    total = 0
    for stat in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(stat) as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass
    return total


def wakeups_per_second(pids, seconds):
    before = sum(context_switches(p) for p in pids)
    time.sleep(seconds)
    return (sum(context_switches(p) for p in pids) - before) / seconds


def cpu_percent(pids, seconds):
    """CPU of all threads of the processes, from schedstat (nanoseconds)."""
    before, start = sum(door_cpu_ns(p) for p in pids), time.monotonic()
    time.sleep(seconds)
    return 100.0 * (sum(door_cpu_ns(p) for p in pids) - before) / 1e9 / (time.monotonic() - start)


def bare_sleepers(count):
    return [subprocess.Popen(["cat"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL) for _ in range(count)]


def bare_wakers(count):
    """Processes that wake once a second and do nothing else (bench/wake_floor)."""
    floor = os.path.join(SOURCE_DIR, "build", "bench", "wake_floor")
    return [subprocess.Popen([floor]) for _ in range(count)]


def end_all(procs):
    for p in procs:
        p.kill()
        p.wait()


def cat_echo():
    """A bare echo process on one end of a socket pair: the floor."""
    ours, theirs = socket.socketpair()
    proc = subprocess.Popen(["cat"], stdin=theirs, stdout=theirs)
    theirs.close()
    return proc, ours


def floor_echo_ms(data):
    proc, sock = cat_echo()
    times = []
    with sock:
        for _ in range(20):
            start = time.perf_counter()
            sock.sendall(data)
            got = b""
            while len(got) < len(data):
                got += sock.recv(65536)
            times.append((time.perf_counter() - start) * 1000)
    proc.kill()
    proc.wait()
    return sorted(times)[len(times) // 2]


def floor_hang_up_ms():
    proc, sock = cat_echo()
    time.sleep(0.2)
    start = time.perf_counter()
    sock.close()
    proc.wait(10)
    return (time.perf_counter() - start) * 1000


def idle_figures(tmp, seconds):
    sleepers = bare_sleepers(1)
    time.sleep(0.2)
    floor = wakeups_per_second([sleepers[0].pid], seconds)
    end_all(sleepers)

    os.makedirs(os.path.join(tmp, "local"))
    board = Board(os.path.join(tmp, "local"), log=b"")
    with Door([board.config, "LOCAL"], cwd=board.dir) as door:
        door.wait_for_text("Please enter your name:")
        time.sleep(0.5)
        local = wakeups_per_second([door.proc.pid], seconds)
    node = Node(os.path.join(tmp, "remote"))
    try:
        node.to_menu()
        time.sleep(0.5)
        remote = wakeups_per_second([node.proc.pid], seconds)
    finally:
        node.close()
    print(f"idle wake-ups/s, all threads: local at the name prompt {local:.2f}, remote at the menu {remote:.2f}"
          f" (floor, a blocked process: {floor:.2f}; aim <= 1)")


def many_idle_figures(tmp, doors, seconds):
    sleepers = bare_sleepers(doors)
    time.sleep(0.2)
    floor = cpu_percent([p.pid for p in sleepers], seconds)
    end_all(sleepers)
    wakers = bare_wakers(doors)
    time.sleep(0.2)
    waking_floor = cpu_percent([p.pid for p in wakers], seconds)
    end_all(wakers)
    nodes = []
    try:
        for n in range(doors):
            nodes.append(Node(os.path.join(tmp, f"many{n}"), console=False))
            nodes[-1].to_menu()
        time.sleep(0.5)
        pids = [node.proc.pid for node in nodes]
        wakes = wakeups_per_second(pids, seconds)
        used = cpu_percent(pids, seconds)
    finally:
        for node in nodes:
            node.close()
    print(f"{doors} idle remote doors: {used:.3f}% of one core, {wakes:.1f} wake-ups/s together "
          f"(floors: {doors} blocked processes {floor:.3f}%, {doors} processes waking once a second "
          f"{waking_floor:.3f}%; aim < 0.2%)")


def chat_figures(tmp):
    node = Node(os.path.join(tmp, "chat"))
    try:
        node.door.send_key("F10")
        node.caller.wait_for_text(CHAT)
        time.sleep(0.3)
        burst = b"abcdefghijkl"
        start = time.perf_counter()
        node.caller.send(burst)
        node.caller.wait_for_text(burst.decode(), timeout=30)
        callers = (time.perf_counter() - start) * 1000
        time.sleep(0.3)
        start = time.perf_counter()
        node.door.send(b"z" * 80)
        node.caller.wait_until(lambda: "".join(node.caller.screen_lines()).count("z") >= 80, 30, "80 keys")
        sysops = (time.perf_counter() - start) * 1000
    finally:
        node.close()
    print(f"chat: caller's 12 bytes in one write echoed in {callers:.1f} ms (floor {floor_echo_ms(burst):.3f} ms;"
          f" aim < 20 ms); sysop's 80 keys typed ahead at the caller in {sysops:.1f} ms"
          f" (floor {floor_echo_ms(b'z' * 80):.3f} ms; aim < 100 ms)")


def read_records_until(sock, markers, seen):
    records = 0
    while not any(m in seen for m in markers):
        data = sock.recv(65536)
        if not data:
            raise ConnectionError("the door hung up")
        seen += data
        records += 1
    return records, seen


def listing_figures(tmp, pages=30):
    directory = os.path.join(tmp, "listing")
    os.makedirs(directory)
    board = Board(directory, log=b"", drop_path=directory)
    board.write("DOOR.SYS", door_sys(rate=38400))
    ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
    original = doorharness.subprocess.Popen
    doorharness.subprocess.Popen = functools.partial(original, pass_fds=(theirs.fileno(),))
    try:
        door = Door([board.config], cwd=directory, env={"DOOR_COM1": f"fd:{theirs.fileno()}"})
    finally:
        doorharness.subprocess.Popen = original
    theirs.close()
    prompt, menu = FLAG_PROMPT.encode(), MENU.encode()
    cpu_ms, wall_ms, writes, page_bytes = [], [], [], 0
    with door, ours:
        _, seen = read_records_until(ours, [TITLE.encode()], b"")
        ours.sendall(b" ")
        _, seen = read_records_until(ours, [menu], b"")
        while len(cpu_ms) < pages:
            ours.sendall(b"1")
            _, seen = read_records_until(ours, [prompt], b"")
            while len(cpu_ms) < pages:
                time.sleep(0.05)
                cpu, start = door_cpu_ns(door.proc.pid), time.perf_counter()
                ours.sendall(b"C")
                records, seen = read_records_until(ours, [prompt, menu], b"")
                wall_ms.append((time.perf_counter() - start) * 1000)
                cpu_ms.append((door_cpu_ns(door.proc.pid) - cpu) / 1e6)
                writes.append(records)
                page_bytes = max(page_bytes, len(seen))
                if menu in seen:
                    break
    mid = len(cpu_ms) // 2
    print(f"listing page ({page_bytes} bytes at most, median of {len(cpu_ms)}): {sorted(cpu_ms)[mid]:.3f} ms of door "
          f"time, {sorted(wall_ms)[mid]:.3f} ms until the prompt is complete at the caller, "
          f"{sorted(writes)[mid]} writes to the line (most {max(writes)}); floor, the same bytes in one write "
          f"through a bare echo: {floor_echo_ms(b'x' * page_bytes):.3f} ms (aim < 1 ms of door time, <= 5 writes)")


def hang_up_figures(tmp):
    figures = []
    for name, reach in WAITS:
        node = Node(os.path.join(tmp, "hangup-" + name.replace(" ", "-")))
        try:
            reach(node)
            time.sleep(0.3)
            start = time.perf_counter()
            node.caller.hang_up()
            try:
                code = node.proc.wait(300)
                took = f"{(time.perf_counter() - start) * 1000:.0f} ms, exit {code}"
            except subprocess.TimeoutExpired:
                took = "still running after 300 s"
            if name == "request entry":
                with open(os.path.join(node.board.dir, "flagged.dat"), "rb") as log:
                    took += ", request kept" if KEPT_REQUEST in log.read() else ", REQUEST LOST"
            figures.append(f"{name} {took}")
        finally:
            node.close()
    print(f"hang-up until the door is gone: {'; '.join(figures)} (floor {floor_hang_up_ms():.1f} ms; aim < 1 s)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", nargs="?")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--doors", type=int, default=64)
    parser.add_argument("--only", default="idle,many,chat,listing,hangup")
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir or os.environ.get("DOOR_BUILD_DIR") or os.path.join(SOURCE_DIR, "build"))
    os.environ["DOOR_BUILD_DIR"] = build
    os.environ.setdefault("DOOR_SOURCE_DIR", SOURCE_DIR)
    only = args.only.split(",")
    with tempfile.TemporaryDirectory() as tmp:
        if "idle" in only:
            idle_figures(tmp, args.seconds)
        if "many" in only:
            many_idle_figures(tmp, args.doors, args.seconds)
        if "chat" in only:
            chat_figures(tmp)
        if "listing" in only:
            listing_figures(tmp)
        if "hangup" in only:
            hang_up_figures(tmp)


if __name__ == "__main__":
    main()
