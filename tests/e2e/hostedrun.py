"""One door started as a host starts it: its standard input and output on a
pty the host reads (or on a descriptor the host gives, such as one end of a
socket pair, or /dev/null), standard error with them unless kept apart.
Python 3 standard library only."""

import os
import pty
import subprocess
import threading
import time


class HostedRun:
    def __init__(self, argv, cwd, env, stderr_apart=False, pass_fds=(), stdio=None):
        """stdio=None runs the door on a pty; otherwise a descriptor (or
        subprocess.DEVNULL) that is its standard input and output."""
        self._lock = threading.Condition()
        self._raw = bytearray()
        self._master = None
        if stdio is None:
            self._master, slave = pty.openpty()
            stdio = slave
        try:
            self.proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=stdio, stdout=stdio,
                                         stderr=subprocess.PIPE if stderr_apart else stdio,
                                         start_new_session=True, close_fds=True, pass_fds=pass_fds)
        finally:
            if self._master is not None:
                os.close(slave)
        self._reader = threading.Thread(target=self._read_loop, daemon=True)
        if self._master is not None:
            self._reader.start()

    def _read_loop(self):
        while True:
            try:
                data = os.read(self._master, 65536)
            except OSError:
                data = b""
            with self._lock:
                if not data:
                    self._lock.notify_all()
                    return
                self._raw += data
                self._lock.notify_all()

    def raw(self):
        with self._lock:
            return bytes(self._raw)

    def wait_for(self, data, timeout=15):
        deadline = time.monotonic() + timeout
        with self._lock:
            while data not in self._raw:
                left = deadline - time.monotonic()
                if left <= 0 or self.proc.poll() is not None and not self._reader.is_alive():
                    raise AssertionError(f"{data!r} never came; got {bytes(self._raw)[-400:]!r}")
                self._lock.wait(min(left, 0.1))

    def send(self, data):
        os.write(self._master, data)

    def wait_exit(self, timeout=15):
        code = self.proc.wait(timeout)
        if self._reader.is_alive():
            self._reader.join(5)
        return code

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.proc.stderr:
            self.proc.stderr.close()
        if self._master is not None:
            os.close(self._master)
