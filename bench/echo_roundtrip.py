#!/usr/bin/python3
"""Keystroke round trip through real doors: a caller's byte in on a loopback
socket, the door's echo out, timed at the caller with nothing but sockets on
the caller's side (one process per caller, so callers do not wait on each
other). Each door runs headless (DOOR_CONSOLE=none) with its caller on
DOOR_COM1=listen:; the keys are typed at the flag prompt's file-name entry,
whose echo is the typed byte itself.

    bench/echo_roundtrip.py [BUILD_DIR] [--doors 1,32] [--keys 600]

Prints p50 and p99 for each number of doors at once (aim: under 0.2 ms and
2 ms). BUILD_DIR defaults to $DOOR_BUILD_DIR, then build/ beside this folder.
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


def caller(port, keys, results):
    """Goes to the file-name entry and times one key after another."""
    sock = connect(port, time.monotonic() + 60)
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
            for n in range(KEYS_PER_REQUEST):
                key = bytes([ord("A") + n])
                start = time.perf_counter_ns()
                sock.sendall(key)
                rest = read_until(sock, key, rest)
                times.append(time.perf_counter_ns() - start)
            sock.sendall(b"\r")
            rest = read_until(sock, FLAG_PROMPT, rest)
        sock.sendall(b"X")
        rest = read_until(sock, b"ENTER CHOICE: ", rest)
        sock.sendall(b"Q")
    results.put(times)


def start_door(build, directory):
    board = Board(directory, log=b"", drop_path=directory)
    board.write("DOOR.SYS", door_sys(rate=38400))
    port = free_port()
    env = dict(os.environ, DOOR_CONSOLE="none", DOOR_COM1=f"listen:127.0.0.1:{port}")
    door = subprocess.Popen([os.path.join(build, "vorthanex"), board.config], cwd=directory, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return door, port


def run(build, doors, keys):
    with tempfile.TemporaryDirectory() as tmp:
        started = []
        for n in range(doors):
            directory = os.path.join(tmp, f"node{n}")
            os.makedirs(directory)
            started.append(start_door(build, directory))
        results = multiprocessing.Queue()
        callers = [multiprocessing.Process(target=caller, args=(port, keys, results)) for _, port in started]
        for c in callers:
            c.start()
        times = []
        for _ in callers:
            times += results.get(timeout=300)
        for c in callers:
            c.join()
        failures = 0
        for door, _ in started:
            try:
                failures += door.wait(timeout=30) != 0
            except subprocess.TimeoutExpired:
                door.kill()
                failures += 1
    times.sort()
    p50 = times[len(times) // 2] / 1e6
    p99 = times[min(len(times) - 1, len(times) * 99 // 100)] / 1e6
    print(f"{doors:2} door(s) at once: keystroke round trip p50 {p50:.3f} ms, p99 {p99:.3f} ms "
          f"over {len(times)} keys (aim < 0.2 ms / 2 ms); doors not ending with 0: {failures}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", nargs="?")
    parser.add_argument("--doors", default="1,32")
    parser.add_argument("--keys", type=int, default=600)
    args = parser.parse_args()
    build = os.path.abspath(args.build_dir or os.environ.get("DOOR_BUILD_DIR") or os.path.join(SOURCE_DIR, "build"))
    for doors in (int(n) for n in args.doors.split(",")):
        run(build, doors, args.keys)


if __name__ == "__main__":
    main()
