"""What the Python benchmarks share: the build directory and its floor
program, pinning to stated cores, the C++ caller that times the lines, runs
that alternate with the floor's, and medians and p99 printed beside the
floor's with the ratio and its aim."""

import contextlib
import glob
import math
import os
import subprocess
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


def bench_program(build, name):
    path = os.path.join(build, "bench", name)
    if not os.access(path, os.X_OK):
        sys.exit(f"no {name} at {path}: build the {name} target in {build} (DOOR_BENCH is on by default)")
    return path


def floor_program(build):
    return bench_program(build, "bench_floor")


def escaped(text):
    """Text or bytes as a field of a line_caller order."""
    if isinstance(text, bytes):
        text = text.decode("latin-1")
    return text.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n").replace("\t", "\\t")


class LineCaller:
    """bench/line_caller, the caller's end of `lines` (sockets or descriptors,
    handed over and closed here): orders out, one answer line back for each."""

    def __init__(self, build, lines, cwd=None):
        fds = [line if isinstance(line, int) else line.fileno() for line in lines]
        self.proc = subprocess.Popen([bench_program(build, "line_caller")] + [str(fd) for fd in fds],
                                     pass_fds=fds, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                     encoding="latin-1", cwd=cwd)
        for line in lines:
            os.close(line) if isinstance(line, int) else line.close()

    def order(self, *fields):
        self.proc.stdin.write("\t".join(str(f) for f in fields) + "\n")
        self.proc.stdin.flush()

    def answer(self):
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError("line_caller ended without an answer (see its message above)")
        return line.rstrip("\n")

    def do(self, *fields):
        self.order(*fields)
        return self.answer()

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(60)


def everyone(callers, order):
    """order(caller) -> fields, sent to every caller before any answer is read,
    so their timed work overlaps; their answers in the same order."""
    for caller in callers:
        caller.order(*order(caller))
    return [caller.answer() for caller in callers]


def numbers(text):
    return [float(x) for x in text.split()]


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


def other_cores(cores):
    """The cores this process may use beside `cores` (all of them when none is
    left): where the scripts wait while the callers and doors run."""
    rest = sorted(os.sched_getaffinity(0) - set(cores))
    return rest or sorted(os.sched_getaffinity(0))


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


def aimed(figure, aim, unit="x", digits=2, at_least=False):
    """'FIGURE UNIT (aim <= AIM UNIT)', with ', MISSED' when the figure misses
    the aim; aim None: no aim. Aims are at most, unless at_least."""
    def text(x):
        number = f"{x:.{digits}f}" if isinstance(x, float) else f"{x}"
        return number + ("" if unit in ("", "x", "%") else " ") + unit
    if aim is None:
        return text(figure)
    met = figure >= aim if at_least else figure <= aim
    if not met and text(figure) == text(aim):  # a miss that rounds to the aim shows how far it is
        return aimed(figure, aim, unit, digits + 2, at_least)
    return f"{text(figure)} (aim {'>=' if at_least else '<='} {text(aim)}{'' if met else ', MISSED'})"


def ratio(ours, floor):
    return ours / floor if floor else math.inf


def beside(what, ours, floor, floor_name, unit="us", digits=1, aim_50=None, aim_99=None):
    """'what: p50 A, p99 B; floor (...) p50 C, p99 D; ratio E, F', each ratio
    ours over the floor, beside its aim and marked when it misses it."""
    def f(x):
        return f"{x:.{digits}f}"
    unit = f" {unit}" if unit else ""
    ratio_50, ratio_99 = ratio(median(ours), median(floor)), ratio(p99(ours), p99(floor))
    return (f"{what}: p50 {f(median(ours))}{unit}, p99 {f(p99(ours))}{unit}; floor ({floor_name}) "
            f"p50 {f(median(floor))}, p99 {f(p99(floor))}; ratio p50 {aimed(ratio_50, aim_50)}, "
            f"p99 {aimed(ratio_99, aim_99)}")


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
