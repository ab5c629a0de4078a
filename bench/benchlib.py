"""What the Python benchmarks share: the build directory and its floor
program, pinning to stated cores, runs that alternate with the floor's, and
medians and p99 printed beside the floor's with the ratio."""

import contextlib
import glob
import math
import os
import sys

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))


def build_dir(given):
    """BUILD_DIR as given, else $DOOR_BUILD_DIR, else build/ beside bench/; the
    end-to-end harness finds the door there too."""
    build = os.path.abspath(given or os.environ.get("DOOR_BUILD_DIR") or os.path.join(SOURCE_DIR, "build"))
    os.environ["DOOR_BUILD_DIR"] = build
    os.environ.setdefault("DOOR_SOURCE_DIR", SOURCE_DIR)
    return build


def floor_program(build):
    path = os.path.join(build, "bench", "bench_floor")
    if not os.access(path, os.X_OK):
        sys.exit(f"no floor program at {path}: build the bench_floor target in {build}")
    return path


def cores_option(text):
    """'14', '11-14' or '3,5,7' as a list of core numbers."""
    cores = []
    for part in text.split(","):
        first, _, last = part.partition("-")
        cores += range(int(first), int(last or first) + 1)
    return cores


def last_cores(count):
    """The highest-numbered `count` cores this process may use."""
    return sorted(os.sched_getaffinity(0))[-count:]


def core_list(cores):
    return ",".join(str(c) for c in cores)


@contextlib.contextmanager
def pinned(cores):
    """This thread on `cores` meanwhile; what it starts meanwhile stays there."""
    before = os.sched_getaffinity(0)
    os.sched_setaffinity(0, cores)
    try:
        yield
    finally:
        os.sched_setaffinity(0, before)


def percentile(samples, fraction):
    """Nearest rank: the value below which `fraction` of the samples lie."""
    ordered = sorted(samples)
    return ordered[min(len(ordered), max(1, math.ceil(fraction * len(ordered)))) - 1]


def median(samples):
    return percentile(samples, 0.5)


def p99(samples):
    return percentile(samples, 0.99)


def beside(what, ours, floor, floor_name, unit="us", digits=1):
    """'what: p50 A, p99 B; floor (...) p50 C, p99 D; ratio E / F'."""
    def f(x):
        return f"{x:.{digits}f}"
    unit = f" {unit}" if unit else ""
    ratio_50 = median(ours) / median(floor) if median(floor) else math.inf
    ratio_99 = p99(ours) / p99(floor) if p99(floor) else math.inf
    return (f"{what}: p50 {f(median(ours))}{unit}, p99 {f(p99(ours))}{unit}; floor ({floor_name}) "
            f"p50 {f(median(floor))}, p99 {f(p99(floor))}; ratio p50 {ratio_50:.2f}x, p99 {ratio_99:.2f}x")


def alternate(runs, ours, floor):
    """Calls ours() and floor() `runs` times each, the floor first in every other run."""
    for run in range(runs):
        if run % 2:
            floor()
        ours()
        if not run % 2:
            floor()


def _task_files(pid, name):
    return glob.glob(f"/proc/{pid}/task/*/{name}")


def context_switches(pid):
    """Voluntary and involuntary context switches of all the process's threads so far."""
    total = 0
    for status in _task_files(pid, "status"):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended meanwhile
    return total


def cpu_ns(pid):
    """CPU time of all the process's threads so far (schedstat, nanoseconds)."""
    total = 0
    for stat in _task_files(pid, "schedstat"):
        try:
            with open(stat) as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total
