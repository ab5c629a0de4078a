"""The files the programs create, on the real binaries: the request log's
header reaches the disk with its request (a write trace), flaglist keeps the
old archive on a full disk, a link planted at any name the programs write is
never followed, the farewell art goes at every end, and a door directory or a
DOOR_LOG the door cannot write is said plainly."""

import os
import re
import resource
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import CALLER, Board, header  # noqa: E402
from callerline import door_sys, free_port  # noqa: E402
from doorharness import Door, _door_binary, binary_exists  # noqa: E402

FLAG_PROMPT = "ONTINUE ?:"
QUESTION = "<S>creen or <P>rinter ?:"
SECRET = b"the sysop's own file\r\n"


def start_session(door):
    door.wait_for_text("Please enter your name:")
    door.send(CALLER.encode() + b"\r")
    door.wait_for_text("Strike Any Key When ready!")
    door.send(b" ")
    door.wait_for_text("OR ENTER CHOICE:")


def wrapper(directory, name, body):
    """An executable shell script that the harness runs in place of a program."""
    path = os.path.join(directory, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body + "\n")
    os.chmod(path, 0o755)
    return path


def unhex(text):
    return bytes.fromhex(text.replace("\\x", ""))


def strace_works():
    if shutil.which("strace") is None:
        return False
    return subprocess.run(["strace", "-qq", "-o", "/dev/null", "true"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def user_namespaces_work():
    if shutil.which("unshare") is None:
        return False
    probe = subprocess.run(["unshare", "-rm", "sh", "-c", "mount -t tmpfs -o size=64k tmpfs /mnt"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return probe.returncode == 0


@unittest.skipUnless(binary_exists("vorthanex") and binary_exists("flaglist"), "the programs are not built")
class OwnFilesTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self._tmp.cleanup)
        self.board = Board(self._tmp.name)

    def plant(self, name, target="secret.txt"):
        """A link at name to a file of the sysop's; the path of that file."""
        self.board.write(target, SECRET)
        link = self.board.path(name)
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(self.board.path(target), link)
        return self.board.path(target)

    def assert_untouched(self, name, target):
        self.assertTrue(os.path.islink(self.board.path(name)), f"{name} is still the planted link")
        with open(target, "rb") as f:
            self.assertEqual(f.read(), SECRET, f"the file {name} points at is untouched")

    # --- the request log

    @unittest.skipUnless(strace_works(), "strace is missing or cannot trace here")
    def test_header_and_first_request_reach_the_log_in_one_write_and_one_sync(self):
        trace = os.path.join(self._tmp.name, "trace.txt")
        traced = wrapper(self._tmp.name, "traced-door",
                         f"exec strace -f -qq -y -xx -s 400 -e trace=write,pwrite64,fdatasync,fsync "
                         f"-o {trace} {_door_binary('vorthanex')} \"$@\"")
        with Door([self.board.config, "LOCAL"], cwd=self.board.dir, program=traced) as door:
            start_session(door)
            door.send(b"1")
            door.wait_for_text(FLAG_PROMPT)
            door.send(b"FONE.ZIP\r")
            door.send(b"FTWO.ZIP\r")
            door.send(b"X")
            door.wait_for_text("OR ENTER CHOICE:")
            door.send(b"Q")
            self.assertEqual(door.wait_exit(), 0)
        log = os.path.realpath(self.board.path("flagged.dat")).encode()
        calls = []
        with open(trace) as f:
            for line in f:  # -xx: the descriptor's path and the bytes written, all as \xNN
                found = re.search(r'(write|pwrite64|fdatasync|fsync)\(\d+<([^>]*)>(?:, "([^"]*)")?', line)
                if found and unhex(found.group(2)) == log:
                    calls.append((found.group(1), None if found.group(3) is None else unhex(found.group(3))))
        self.assertEqual(calls, [("write", header("PRAIRIE,") + b"ONE.ZIP\r"), ("fdatasync", None),
                                 ("write", b"TWO.ZIP\r"), ("fdatasync", None)])
        self.assertEqual(self.board.read("flagged.dat"), header("PRAIRIE,") + b"ONE.ZIP\rTWO.ZIP\r")

    def test_request_log_that_is_a_link_is_refused_and_its_target_untouched(self):
        target = self.plant("flagged.dat")
        with Door([self.board.config, "LOCAL"], cwd=self.board.dir) as door:
            door.wait_for_text("Please enter your name:")
            door.send(CALLER.encode() + b"\r")
            self.assertEqual(door.wait_exit(), 5)
            self.assertIn(b"I/O error 5 (file access denied): flagged.dat is a symbolic link, not followed",
                          door.raw_output())
        self.assert_untouched("flagged.dat", target)

    # --- flaglist's archive

    def run_flaglist(self, program="flaglist", env=None):
        with Door([], cwd=self.board.dir, program=program, env=env) as run:
            run.wait_for_text(QUESTION)
            run.send(b"\r")
            return run.wait_exit(), run.raw_output()

    def test_flaglist_on_a_full_small_filesystem_keeps_the_old_archive(self):
        """A real full filesystem where one can be made without root (a tmpfs
        of 256 KiB in a user and mount namespace), and always the file-size
        limit, which fails the same writes with EFBIG as a full disk does
        with ENOSPC."""
        log = header("PRAIRIE,") + b"".join(b"REQ%05d.ZIP\r" % n for n in range(6000))  # ~78 KB
        old_archive = b"earlier archive\r\n" * 600  # ~10 KB
        self.board.write("flagged.dat", log)
        self.board.write("flagged.bak", old_archive)
        before = sorted(os.listdir(self.board.dir))

        # The requests are taken out of the log into flagged.tak first, then
        # archived with a CR LF for each lone CR: a limit below the log's size
        # fails the take, one just above it the archive, which puts them back.
        for limit, failed in ((len(log) // 2, b"flagged.tak"), (len(log) + 100, b"flagged.bak")):
            with self.subTest("file-size limit", failed=failed):
                soft, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
                resource.setrlimit(resource.RLIMIT_FSIZE, (limit, hard))
                try:
                    run = Door([], cwd=self.board.dir, program="flaglist")
                finally:
                    resource.setrlimit(resource.RLIMIT_FSIZE, (soft, hard))
                with run:
                    run.wait_for_text(QUESTION)
                    run.send(b"\r")
                    self.assertEqual(run.wait_exit(), 101)
                    self.assertIn(b"I/O error 101 (disk write error): " + failed, run.raw_output())
                self.assertEqual(self.board.read("flagged.bak"), old_archive)
                self.assertEqual(self.board.read("flagged.dat"), log)
                self.assertEqual(sorted(os.listdir(self.board.dir)), before, "no scratch file left")

        with self.subTest("full tmpfs"):
            if not user_namespaces_work():
                self.skipTest("this machine lets no user mount a tmpfs in a namespace of its own")
            small = os.path.join(self._tmp.name, "small")
            after = os.path.join(self._tmp.name, "after")
            os.mkdir(small)
            os.mkdir(after)
            # The board's two files on a tmpfs filled to the last block, then flaglist there;
            # what the tmpfs holds afterwards is copied out before the namespace goes.
            full = wrapper(self._tmp.name, "on-a-full-tmpfs", f"""
exec unshare -rm sh -c '
  mount -t tmpfs -o size=256k tmpfs {small} || exit 90
  cp {self.board.path("flagged.dat")} {self.board.path("flagged.bak")} {small}/ || exit 91
  dd if=/dev/zero of={small}/filler bs=4k 2>/dev/null
  cd {small} && {_door_binary("flaglist")}
  code=$?
  rm -f {small}/filler
  cp -a {small}/. {after}/
  exit $code'""")
            code, output = self.run_flaglist(program=full)
            self.assertEqual(code, 101, output)
            self.assertIn(b"I/O error 101 (disk write error): flagged.tak", output)
            with open(os.path.join(after, "flagged.bak"), "rb") as f:
                self.assertEqual(f.read(), old_archive)
            with open(os.path.join(after, "flagged.dat"), "rb") as f:
                self.assertEqual(f.read(), log)
            self.assertEqual(sorted(os.listdir(after)), ["flagged.bak", "flagged.dat"], "no scratch file left")

    def test_flaglist_refuses_a_link_at_either_file_and_leaves_both_alone(self):
        for name in ("flagged.dat", "flagged.bak"):
            with self.subTest(name=name):
                self.board.write("flagged.dat", b"REQUEST.ZIP\r")
                self.board.write("flagged.bak", b"earlier archive\r\n")
                target = self.plant(name)
                code, output = self.run_flaglist()
                self.assertEqual(code, 5)
                self.assertIn(f"I/O error 5 (file access denied): {name} is a symbolic link, not followed".encode(),
                              output)
                self.assert_untouched(name, target)
                os.remove(self.board.path(name))

    def test_flaglist_writes_the_archive_as_the_umask_allows(self):
        self.board.write("flagged.dat", b"REQUEST.ZIP\r")
        for umask, mode in ((0o022, 0o644), (0o002, 0o664)):
            with self.subTest(umask=oct(umask)):
                program = wrapper(self._tmp.name, "with-umask", f"umask {umask:03o}; exec {_door_binary('flaglist')}")
                code, _ = self.run_flaglist(program=program)
                self.assertEqual(code, 0)
                self.assertEqual(stat.S_IMODE(os.stat(self.board.path("flagged.bak")).st_mode), mode)

    # --- the door's other files

    def test_links_planted_at_the_doors_own_files_are_never_followed(self):
        log_target = self.plant("door.log", "log-target.txt")
        dump_target = self.plant("screen.bin", "dump-target.txt")
        art_target = self.plant("mybye.tmp", "art-target.txt")
        env = {"DOOR_LOG": self.board.path("door.log"), "DOOR_SCREEN_DUMP": self.board.path("screen.bin")}
        with Door([self.board.config, "LOCAL"], cwd=self.board.dir, env=env) as door:
            door.wait_for_text("Please enter your name:")
            out = door.raw_output()
            for setting, name in (("DOOR_LOG", "door.log"), ("DOOR_SCREEN_DUMP", "screen.bin")):
                self.assertEqual(out.count(f"{setting} {self.board.path(name)} is a symbolic link, not followed"
                                           .encode()), 1, out)
            door.send(CALLER.encode() + b"\r")
            door.wait_for_text("Strike Any Key When ready!")
            self.assertFalse(os.path.islink(self.board.path("mybye.tmp")), "the planted art link is replaced")
            door.send(b" ")
            door.wait_for_text("OR ENTER CHOICE:")
            door.send(b"Q")
            door.wait_for_text("Now Returning You to:")
            self.assertEqual(door.wait_exit(), 0)
        self.assert_untouched("door.log", log_target)
        self.assert_untouched("screen.bin", dump_target)
        with open(art_target, "rb") as f:
            self.assertEqual(f.read(), SECRET)
        self.assertFalse(os.path.lexists(self.board.path("mybye.tmp")))

    def test_art_file_goes_at_an_f9_end_too(self):
        with Door([self.board.config, "LOCAL"], cwd=self.board.dir) as door:
            start_session(door)
            self.assertTrue(self.board.exists("mybye.tmp"))
            door.send_key("F9")
            self.assertEqual(door.wait_exit(), 0)
        self.assertEqual([n for n in os.listdir(self.board.dir) if n.startswith("mybye")], [])

    def test_unwritable_door_log_is_said_once_on_standard_error(self):
        env = {"DOOR_LOG": self.board.path("missing/door.log")}
        with Door([self.board.config, "LOCAL"], cwd=self.board.dir, env=env) as door:
            start_session(door)
            door.send(b"Q")
            self.assertEqual(door.wait_exit(), 0)
            warning = (f"vorthanex: DOOR_LOG {self.board.path('missing/door.log')} cannot be written "
                       "(No such file or directory): nothing is logged").encode()
            self.assertEqual(door.raw_output().count(warning), 1, door.raw_output())

    def test_door_directory_that_cannot_be_written_is_named_before_a_caller_is_waited_for(self):
        # A remote node on a listen: line: the start fails before the wait.
        self.board.write("remote.cfg", f"GAP\r\n{self.board.dir}\r\nBoard\r\n\r\n0\r\n".encode())
        self.board.write("DOOR.SYS", door_sys(rate=38400))
        # Root writes anywhere: the door then runs as nobody.
        os.chmod(self._tmp.name, 0o755)
        for name in os.listdir(self.board.dir):
            os.chmod(self.board.path(name), 0o644)
        os.chmod(self.board.dir, 0o555)
        self.addCleanup(os.chmod, self.board.dir, 0o755)
        program = "vorthanex"
        if os.geteuid() == 0:
            program = wrapper(tempfile.mkdtemp(dir="/tmp"), "as-nobody",
                              f"exec setpriv --reuid=65534 --regid=65534 --clear-groups "
                              f"{_door_binary('vorthanex')} \"$@\"")
            os.chmod(os.path.dirname(program), 0o755)
            self.addCleanup(shutil.rmtree, os.path.dirname(program))
        message = (f"I/O error 5 (file access denied): the door directory {self.board.dir} must be writable "
                   "(the farewell art mybye.tmp is written there)")
        with Door([self.board.config, "LOCAL"], cwd=self.board.dir, program=program) as door:
            door.wait_for_text("Please enter your name:")
            door.send(CALLER.encode() + b"\r")
            self.assertEqual(door.wait_exit(), 5)
            door.wait_until(lambda: message in "".join(door.screen_lines()), what="the whole message on the screen")
        port = free_port()
        with Door([self.board.path("remote.cfg")], cwd=self.board.dir, program=program,
                  env={"DOOR_COM1": f"listen:127.0.0.1:{port}"}) as door:
            self.assertEqual(door.wait_exit(), 5)
            door.wait_until(lambda: message in "".join(door.screen_lines()), what="the whole message on the screen")
            self.assertNotIn(b"Waiting for a caller", door.raw_output())
        self.assertEqual([n for n in os.listdir(self.board.dir) if n.startswith("mybye")], [])

    def test_directory_at_the_farewell_arts_name_is_named_before_a_caller_is_waited_for(self):
        # A board mistake that threw every caller out once they had connected.
        self.board.write("remote.cfg", f"GAP\r\n{self.board.dir}\r\nBoard\r\n\r\n0\r\n".encode())
        self.board.write("DOOR.SYS", door_sys(rate=38400))
        os.mkdir(self.board.path("mybye.tmp"))
        message = (f"I/O error 5 (file access denied): mybye.tmp in the door directory {self.board.dir} "
                   "is a directory: the farewell art is written at that name")
        with Door([self.board.path("remote.cfg")], cwd=self.board.dir,
                  env={"DOOR_COM1": f"listen:127.0.0.1:{free_port()}"}) as door:
            self.assertEqual(door.wait_exit(), 5)
            door.wait_until(lambda: message in "".join(door.screen_lines()), what="the whole message on the screen")
            self.assertNotIn(b"Waiting for a caller", door.raw_output())
        check = subprocess.run([_door_binary("vorthanex"), "--check", "remote.cfg"], cwd=self.board.dir,
                               capture_output=True, env=dict(os.environ, DOOR_COM1="stdio"))
        self.assertEqual(check.returncode, 1)
        self.assertIn(b"mybye.tmp: problem: is a directory", check.stdout)


if __name__ == "__main__":
    unittest.main()
