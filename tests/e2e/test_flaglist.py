"""flaglist end to end on a pty: the question, the screen listing in pages,
printing into a file through DOOR_LPT1, the archive and the fresh log, and
the ends that must leave the files alone."""

import os
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import Board  # noqa: E402
from doorharness import Door, _door_binary, binary_exists  # noqa: E402

QUESTION = "<S>creen or <P>rinter ?:"
STRIKE = "Strike any key to continue!"
PREAMBLE = (b"\r\n          Files That Have Been Flagged For Downloading From other BBS's:\r\n\r\n"
            + b"-" * 77 + b"\r\n\r\n")
HEADER = b"\r\nAnn Smith  wants the following file from: PRAIRIE,:\r\n\r\n"


def numbered_log(count):
    return b"".join(b"line %d\r\n" % n for n in range(1, count + 1))


@unittest.skipUnless(binary_exists("flaglist"), "flaglist is not built")
class FlaglistTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self._tmp.cleanup)
        self.dir = self._tmp.name
        # The board's files share the directory; flaglist looks only at its own two.
        self.board = Board(self.dir, log=None)
        self.path, self.write, self.read = self.board.path, self.board.write, self.board.read
        self.paper = self.path("paper.prn")

    def flaglist(self, printer=None, env=None):
        return Door([], cwd=self.dir, program="flaglist",
                    env=dict(env or {}, DOOR_LPT1=self.paper if printer is None else printer))

    def run_with_key(self, key, printer=None, env=None):
        with self.flaglist(printer, env) as run:
            run.wait_for_text(QUESTION)
            run.send(key)
            return run.wait_exit(), run

    def test_screen_shows_forty_five_lines_in_pages_of_twenty_twenty_five(self):
        self.write("flagged.dat", numbered_log(45))
        with self.flaglist() as run:
            run.wait_for_text(QUESTION)
            question = run.dump()
            self.assertEqual(question.rows()[9][28:52], QUESTION)
            self.assertEqual(question.attr(30, 10), 0x0A)
            run.send(b"S")
            for first, count in ((1, 20), (21, 20), (41, 5)):
                run.wait_until(lambda: run.screen_lines()[0].rstrip() == f"line {first}",
                               what=f"page from line {first}")
                run.wait_for_text(STRIKE)
                rows = run.dump().rows()
                for row in range(23):
                    expected = f"line {first + row}" if row < count else ""
                    self.assertEqual(rows[row].rstrip(), expected, f"page {first}, row {row + 1}")
                self.assertEqual(rows[23][28:55], STRIKE)
                run.send(b" ")
            self.assertEqual(run.wait_exit(), 0)
            final = run.last_dump().rows()
            self.assertEqual([r.strip() for r in final], [""] * 25, "the run ends on a clear screen")
        self.assertEqual(self.read("flagged.bak"), numbered_log(45))
        self.assertEqual(self.read("flagged.dat"), PREAMBLE)

    def test_printer_gets_every_line_and_the_log_is_archived(self):
        log = HEADER + b"FIRST.ZIP\rSECOND.ZIP\r" + b"L" * 300 + b"\r\n"
        self.write("flagged.dat", log)
        code, _ = self.run_with_key(b"P")
        self.assertEqual(code, 0)
        copy = HEADER + b"FIRST.ZIP\r\nSECOND.ZIP\r\n" + b"L" * 300 + b"\r\n"
        self.assertEqual(self.read("paper.prn"), copy, "lone CRs become lines of their own")
        self.assertEqual(self.read("flagged.bak"), copy)
        self.assertEqual(self.read("flagged.dat"), PREAMBLE)

    def test_empty_log_prints_one_empty_line(self):
        self.write("flagged.dat", b"")
        code, _ = self.run_with_key(b"p")
        self.assertEqual(code, 0)
        self.assertEqual(self.read("paper.prn"), b"\r\n")
        self.assertEqual(self.read("flagged.bak"), b"\r\n")

    def test_enter_shows_nothing_and_still_archives(self):
        self.write("flagged.dat", HEADER + b"ONE.ZIP\r")
        code, run = self.run_with_key(b"\r")
        self.assertEqual(code, 0)
        self.assertNotIn(b"ONE.ZIP", run.raw_output())
        self.assertFalse(os.path.exists(self.paper), "nothing printed, no print job")
        self.assertEqual(self.read("flagged.bak"), HEADER + b"ONE.ZIP\r\n")
        self.assertEqual(self.read("flagged.dat"), PREAMBLE)

    def test_two_runs_leave_the_first_runs_preamble_in_the_archive(self):
        self.write("flagged.dat", HEADER + b"ONE.ZIP\r")
        for _ in range(2):
            self.assertEqual(self.run_with_key(b"x")[0], 0)
        self.assertEqual(self.read("flagged.bak"), PREAMBLE)
        self.assertEqual(self.read("flagged.dat"), PREAMBLE)

    def test_missing_log_ends_with_code_two_and_leaves_the_archive(self):
        self.write("flagged.bak", b"earlier archive\r\n")
        for key in (b"\r", b"S", b"P"):
            code, run = self.run_with_key(key)
            self.assertEqual(code, 2, key)
            self.assertIn("flagged.dat", run.screen_text().lower())
            self.assertEqual(self.read("flagged.bak"), b"earlier archive\r\n")
            self.assertFalse(os.path.exists(self.path("flagged.dat")), "no fresh log is made")

    def test_failing_printer_ends_before_the_archive_saying_what_to_fix(self):
        log = HEADER + b"KEEP.ZIP\r"
        no_commands = {"PATH": self.path("no-commands")}  # an empty directory: lp is not installed
        os.mkdir(no_commands["PATH"])
        hint = "; set DOOR_LPT1 to |COMMAND or a printer device path"
        planted = self.path("printed.txt")  # a link planted where the printer file goes
        self.write("sysop.txt", b"the sysop's own file\n")
        os.symlink(self.path("sysop.txt"), planted)
        # A path under /dev is not a device for its spelling: /dev/shm is anyone's.
        os.mkdir(self.path("spool"))
        os.symlink(self.path("sysop.txt"), self.path("spool/printed.txt"))
        planted_links = [planted, "/dev/.." + self.path("spool/printed.txt")]
        if os.access("/dev/shm", os.W_OK):
            shm = tempfile.TemporaryDirectory(dir="/dev/shm")
            self.addCleanup(shm.cleanup)
            planted_links.append(os.path.join(shm.name, "printed.txt"))
            os.symlink(self.path("sysop.txt"), planted_links[-1])
        linked_device = self.path("printer")  # a link to a device, as udev makes them, is followed
        os.symlink("/dev/full", linked_device)
        refused = "I/O error 5 (file access denied): LPT1: {} is a symbolic link, not followed" + hint
        full = "I/O error 101 (disk write error): LPT1: {}: No space left on device" + hint
        # DOOR_LPT1 ("" is the default, |lp), the environment, the exit code, the message
        cases = [
            ("", no_commands, 101, "I/O error 101 (disk write error): LPT1: print command not found: lp (the default)"),
            ("|lp -d office", no_commands, 101, "LPT1: print command not found: lp -d office" + hint),
            ("|false", None, 101, "LPT1: print command false ended with status 1" + hint),
            ("|exit 3", None, 101, "LPT1: print command exit 3 ended with status 3" + hint),
            ("/dev/full", None, 101, full.format("/dev/full")),
            (linked_device, None, 101, full.format(linked_device)),
            ("/dev/no-such-printer", None, 2,
             "I/O error 2 (file not found): LPT1: /dev/no-such-printer: No such file or directory" + hint),
        ] + [(link, None, 5, refused.format(link)) for link in planted_links]
        for printer, env, code, message in cases:
            with self.subTest(printer=printer):
                self.write("flagged.dat", log)
                done, run = self.run_with_key(b"P", printer, env)
                self.assertEqual(done, code)
                self.assertIn(message, "".join(line.rstrip("\n") for line in run.screen_lines()))
                self.assertEqual(self.read("flagged.dat"), log, "the log can be printed again")
                self.assertFalse(os.path.exists(self.path("flagged.bak")))
        self.assertEqual(self.read("sysop.txt"), b"the sysop's own file\n", "nothing printed through the link")

    def test_escape_sequences_in_a_request_cannot_reach_the_terminal(self):
        hostile = b"\x1b]0;pwned\x07\x1b[2J\x1b[31m"
        self.write("flagged.dat", HEADER + hostile + b"\r")
        with self.flaglist() as run:
            run.wait_for_text(QUESTION)
            run.send(b"s")
            run.wait_for_text(STRIKE)
            rows = run.dump().rows()
            self.assertEqual(rows[3][:len("←]0;pwned•←[2J←[31m")], "←]0;pwned•←[2J←[31m")
            run.send(b" ")
            self.assertEqual(run.wait_exit(), 0)
            self.assertNotIn(b"\x1b]0;pwned", run.raw_output())

    def test_help_prints_plain_text_and_touches_nothing(self):
        self.write("flagged.dat", HEADER + b"ONE.ZIP\r")
        done = subprocess.run([_door_binary("flaglist"), "--help"], cwd=self.dir,
                              env=dict(os.environ, DOOR_LPT1="|lp -d office"),
                              capture_output=True, timeout=15)
        self.assertEqual(done.returncode, 0)
        self.assertIn(b"DOOR_LPT1", done.stdout)
        self.assertIn(b"|lp -d office", done.stdout)
        self.assertNotIn(b"\x1b", done.stdout)
        self.assertEqual(self.read("flagged.dat"), HEADER + b"ONE.ZIP\r")
        self.assertFalse(os.path.exists(self.path("flagged.bak")))

    def test_print_from_cron_prints_archives_and_says_so_in_one_line(self):
        # As cron runs it: no terminal anywhere, output collected for mail.
        log = PREAMBLE + HEADER + b"FIRST.ZIP\rSECOND.ZIP\r"
        printed = PREAMBLE + HEADER + b"FIRST.ZIP\r\nSECOND.ZIP\r\n"
        # DOOR_LPT1, exit code, the output, the log afterwards, the archive
        for printer, code, said, left, archive in (
                (self.paper, 0, f"2 requests printed to {self.paper}; the log archived to flagged.bak".encode(),
                 PREAMBLE, printed),
                ("|false", 101, b"I/O error 101 (disk write error): LPT1: print command false ended with status 1",
                 log, None)):
            with self.subTest(printer=printer):
                self.write("flagged.dat", log)
                done = subprocess.run([_door_binary("flaglist"), "--print"], cwd=self.dir,
                                      env=dict(os.environ, DOOR_LPT1=printer), stdin=subprocess.DEVNULL,
                                      capture_output=True, timeout=30)
                self.assertEqual(done.returncode, code, done)
                output = done.stdout + done.stderr
                self.assertIn(said, output)
                self.assertEqual(output.count(b"\n"), 1, output)
                self.assertNotIn(b"\x1b", output)
                self.assertEqual(self.read("flagged.dat"), left)
                self.assertEqual(self.read("flagged.bak") if archive else None, archive)
                self.assertFalse(os.path.exists(self.path("flagged.tak")))
                if archive:
                    self.assertEqual(self.read("paper.prn"), archive)

    def test_run_ended_in_the_listing_leaves_every_request_for_the_next(self):
        # A hang-up (the sysop's terminal closed) puts what was taken back in
        # the log; a kill leaves it in flagged.tak, which the next run takes
        # first: either way the next print has each request once.
        log = HEADER + b"ONE.ZIP\r"
        for sig, then_log, then_taken, printed in (
                (signal.SIGHUP, log, None, HEADER + b"ONE.ZIP\r\n"),
                (signal.SIGKILL, PREAMBLE, log + b"\x1a", HEADER + b"ONE.ZIP\r\n" + PREAMBLE)):
            with self.subTest(signal=sig.name):
                self.write("flagged.dat", log)
                with self.flaglist() as run:
                    run.wait_for_text(QUESTION)
                    run.send(b"S")
                    run.wait_for_text(STRIKE)
                    run.kill(sig)
                    run.wait_exit()
                self.assertEqual(self.read("flagged.dat"), then_log)
                taken = self.path("flagged.tak")
                self.assertEqual(self.read("flagged.tak") if os.path.exists(taken) else None, then_taken)
                self.assertFalse(os.path.exists(self.path("flagged.bak")))
                self.assertEqual(self.run_with_key(b"P")[0], 0)
                self.assertEqual(self.read("paper.prn"), printed)
                self.assertEqual(self.read("flagged.bak"), printed)
                self.assertFalse(os.path.exists(taken))
                for name in ("paper.prn", "flagged.bak"):
                    os.remove(self.path(name))

    def test_without_a_keyboard_it_ends_at_once_and_touches_nothing(self):
        # Run headless (from a script, say) no key can ever answer the question.
        self.write("flagged.dat", HEADER + b"ONE.ZIP\r")
        with Door([], cwd=self.dir, program="flaglist",
                  env={"DOOR_LPT1": self.paper, "DOOR_CONSOLE": "none"}) as run:
            self.assertEqual(run.wait_exit(), 1)
            self.assertIn(b"flaglist needs the local keyboard", run.raw_output())
        self.assertEqual(self.read("flagged.dat"), HEADER + b"ONE.ZIP\r")
        self.assertFalse(os.path.exists(self.path("flagged.bak")))


if __name__ == "__main__":
    unittest.main()
