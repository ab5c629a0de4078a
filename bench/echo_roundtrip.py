#!/usr/bin/python3
"""Keystroke round trip through real doors: a caller's byte in on a unix
socket pair (or, with --line tcp, a loopback socket the door listens on), the
door's echo out, timed at the caller with nothing but sockets on the caller's
side (one process per caller, so callers do not wait on each other). Each
door runs headless (DOOR_CONSOLE=none); the keys are typed at the flag
prompt's file-name entry, whose echo is the typed byte itself.

The floor, measured in the same run by the same callers: as many bare echo
processes (`cat` reading and writing its end of the same kind of line).

    bench/echo_roundtrip.py [BUILD_DIR] [--doors 1,32] [--keys 600] [--line socketpair|tcp]

Prints p50 and p99 for each number of doors at once, beside the floor's
(aim: p50 within 1.5x and p99 within 2x of it). BUILD_DIR defaults to
$DOOR_BUILD_DIR, then build/ beside this folder.
"""

import argparse
import multiprocessing
import os
import socket
import subprocess
import sys
import tempfile
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))

from boardfixture import Board  # noqa: E402
from callerline import door_sys, free_port  # noqa: E402

NAME_ENTRY = b"Enter The Name of the File: "
FLAG_PROMPT = b"ONTINUE ?:"
KEYS_PER_REQUEST = 12  # the 13th keystroke of a request is its Enter


def read_until(sock, marker, seen=b""):
    while marker not in seen:
        data = sock.recv(65536)
        if not data:
            raise ConnectionError(f"the door hung up before {marker!r}")
        seen += data
    return seen[seen.index(marker) + len(marker):]


def connect(port, deadline):
    while True:
        try:
            sock = socket.create_connection(("127.0.0.1", port), timeout=60)
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            return sock
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.02)


def time_keys(sock, keys, rest=b""):
    times = []
    for n in range(keys):
        key = bytes([ord("A") + n % KEYS_PER_REQUEST])
        start = time.perf_counter_ns()
        sock.sendall(key)
        rest = read_until(sock, key, rest)
        times.append(time.perf_counter_ns() - start)
    return times, rest


def bare_caller(sock, keys, results):
    with sock:
        times, _ = time_keys(sock, keys)
    results.put(times)


def caller(sock, keys, results):
    """Goes to the file-name entry and times one key after another."""
    if isinstance(sock, int):
        sock = connect(sock, time.monotonic() + 60)
    with sock:
        rest = read_until(sock, b"Strike Any Key When ready!")
        sock.sendall(b" ")
        rest = read_until(sock, b"ENTER CHOICE: ", rest)
        sock.sendall(b"1")
        rest = read_until(sock, FLAG_PROMPT, rest)
        times = []
        while len(times) < keys:
            sock.sendall(b"F")
            rest = read_until(sock, NAME_ENTRY, rest)
            typed, rest = time_keys(sock, KEYS_PER_REQUEST, rest)
            times += typed
            sock.sendall(b"\r")
            rest = read_until(sock, FLAG_PROMPT, rest)
        sock.sendall(b"X")
        rest = read_until(sock, b"ENTER CHOICE: ", rest)
        sock.sendall(b"Q")
    results.put(times)


def start_door(build, directory, line):
    board = Board(directory, log=b"", drop_path=directory)
    board.write("DOOR.SYS", door_sys(rate=38400))
    env = dict(os.environ, DOOR_CONSOLE="none")
    pass_fds = ()
    if line == "tcp":
        port = free_port()
        env["DOOR_COM1"] = f"listen:127.0.0.1:{port}"
        callers_end = port
    else:
        callers_end, doors_end = socket.socketpair()
        env["DOOR_COM1"] = f"fd:{doors_end.fileno()}"
        pass_fds = (doors_end.fileno(),)
    door = subprocess.Popen([os.path.join(build, "vorthanex"), board.config], cwd=directory, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            pass_fds=pass_fds)
    if line != "tcp":
        doors_end.close()
    return door, callers_end


def start_bare_echo(line):
    if line == "tcp":
        listener = socket.create_server(("127.0.0.1", 0))
        callers_end = socket.create_connection(listener.getsockname())
        callers_end.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        echos_end, _ = listener.accept()
        echos_end.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        listener.close()
    else:
        callers_end, echos_end = socket.socketpair()
    echo = subprocess.Popen(["cat"], stdin=echos_end, stdout=echos_end)
    echos_end.close()
    return echo, callers_end


def percentiles(times):
    times.sort()
    return times[len(times) // 2] / 1e6, times[min(len(times) - 1, len(times) * 99 // 100)] / 1e6


def timed_run(target, ends, keys):
    results = multiprocessing.get_context("fork").Queue()
    callers = [multiprocessing.get_context("fork").Process(target=target, args=(end, keys, results)) for end in ends]
    for c in callers:
        c.start()
    times = []
    for _ in callers:
        times += results.get(timeout=300)
    for c in callers:
        c.join()
    return times


def floor(doors, keys, line):
    started = [start_bare_echo(line) for _ in range(doors)]
    times = timed_run(bare_caller, [end for _, end in started], keys)
    for echo, end in started:
        end.close()
        echo.wait(10)
    return percentiles(times)


def run(build, doors, keys, line):
    floor_p50, floor_p99 = floor(doors, keys, line)
    with tempfile.TemporaryDirectory() as tmp:
        started = []
        for n in range(doors):
            directory = os.path.join(tmp, f"node{n}")
            os.makedirs(directory)
            started.append(start_door(build, directory, line))
        times = timed_run(caller, [end for _, end in started], keys)
        failures = 0
        for door, end in started:
            try:
                failures += door.wait(timeout=30) != 0
            except subprocess.TimeoutExpired:
                door.kill()
                failures += 1
            if not isinstance(end, int):
                end.close()
    p50, p99 = percentiles(times)
    print(f"{doors:2} door(s) at once on {line}: keystroke round trip p50 {p50:.3f} ms, p99 {p99:.3f} ms "
          f"over {len(times)} keys; floor ({doors} bare echo process(es)) p50 {floor_p50:.3f} ms, "
          f"p99 {floor_p99:.3f} ms: {p50 / floor_p50:.2f}x / {p99 / floor_p99:.2f}x (aim 1.5x / 2x); "
          f"doors not ending with 0: {failures}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", nargs="?")
    parser.add_argument("--doors", default="1,32")
    parser.add_argument("--keys", type=int, default=600)
    parser.add_argument("--line", choices=("socketpair", "tcp"), default="socketpair")
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir or os.environ.get("DOOR_BUILD_DIR") or os.path.join(SOURCE_DIR, "build"))
    for doors in (int(n) for n in args.doors.split(",")):
        run(build, doors, args.keys, args.line)


if __name__ == "__main__":
    main()
