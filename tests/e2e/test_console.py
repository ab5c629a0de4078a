"""The sysop's console end to end: start-up text as plain lines, the screen
drawn on the terminal exactly as video memory holds it, and the terminal
given back intact at the end."""

import os
import socket
import subprocess
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import CALLER, Board  # noqa: E402
from callerline import door_sys  # noqa: E402
from doorharness import Door, binary_exists, dump_attr, dump_rows  # noqa: E402
from e2ecase import scratch_dir  # noqa: E402

TITLE = "Strike Any Key When ready!"


def wait_for_same_screen(door, timeout=15):
    """The rendered terminal and a fresh dump, once they agree (the door may
    still be drawing when the first dump is taken)."""
    deadline = time.monotonic() + timeout
    while True:
        dump = door.dump()
        time.sleep(0.2)  # the console presents within a clock tick
        if door.screen_lines() == dump_rows(dump) or time.monotonic() > deadline:
            return dump


@unittest.skipUnless(binary_exists("vorthanex"), "vorthanex is not built")
class ConsoleTest(unittest.TestCase):
    def setUp(self):
        self.dir = scratch_dir(self)

    def test_local_logon_then_screen_matches_dump_then_terminal_restored(self):
        board = Board(self.dir)
        with Door([board.config, "LOCAL"], cwd=board.dir) as door:
            door.wait_for_text("Please enter your name:")
            before_clear = door.raw_output()
            self.assertIn("■ Local Logon".encode(), before_clear)
            self.assertNotIn(b"\x1b[", before_clear, "start-up text is plain lines")

            door.send(CALLER.encode() + b"\r")
            door.wait_for_text("Strike Any Key When ready!")
            dump = wait_for_same_screen(door)
            self.assertEqual(door.screen_lines(), dump_rows(dump))
            self.assertEqual(dump_attr(dump, 2, 24), 0x70)
            status_cell = door.screen_attr(2, 24)
            self.assertEqual((status_cell.fg, status_cell.bg), ("black", "white"))

            door.send_key("F9")
            self.assertEqual(door.wait_exit(), 0)
            column, row, visible = door.cursor()
            self.assertEqual((column, row, visible), (1, 24, True))
            lflag = termios.tcgetattr(door._master)[3]
            self.assertTrue(lflag & termios.ECHO and lflag & termios.ICANON,
                            "the terminal is back in line mode")
            final = door.last_dump()
            self.assertEqual(dump_rows(final)[23:], [" " * 80, " " * 80])

    def test_shell_gets_a_line_mode_terminal_and_the_door_repaints_after_it(self):
        board = Board(self.dir)
        env = {"COMSPEC": "/bin/sh", "PS1": "$ "}
        with Door([board.config, "LOCAL"], cwd=board.dir, env=env) as door:
            door.wait_for_text("Please enter your name:")
            door.send(CALLER.encode() + b"\r")
            door.wait_for_text("Strike Any Key When ready!")
            door.send_key("Alt+D")
            door.wait_for_text("Type EXIT to return to the door.....")
            door.send(b"echo shell-$((6*7))\r")
            door.wait_for_text("echo shell-$((6*7))")  # the terminal echoes: line mode
            door.wait_for_text("shell-42")
            door.send(b"exit\r")
            door.wait_until(lambda: "shell-42" not in door.screen_text(), what="the repaint")
            dump = wait_for_same_screen(door)
            self.assertEqual(door.screen_lines(), dump_rows(dump))
            self.assertIn("Strike Any Key When ready!", door.screen_text())
            lflag = termios.tcgetattr(door._master)[3]
            self.assertFalse(lflag & termios.ECHO, "the door has its raw terminal back")
            door.send_key("F9")
            self.assertEqual(door.wait_exit(), 0)

    def test_caller_line_on_standard_descriptors_keeps_the_console_off_them(self):
        board = Board(self.dir)
        for line in ("stdio", "telnet:fd:0,1"):
            with self.subTest(line=line), Door([board.config, "LOCAL"], cwd=board.dir,
                                               env={"DOOR_COM3": line}) as door:
                # No local keyboard then: the local logon says so and ends.
                door.wait_for_text("Local logon needs a terminal at the local console!")
                lflag = termios.tcgetattr(door._master)[3]
                self.assertEqual(door.wait_exit(), 0)
                out = door.raw_output()
                self.assertNotIn(b"Strike Any Key", out, "the console reads no keys from them")
                self.assertNotIn(b"\x1b[", out, "and draws nothing on them")
                self.assertTrue(lflag & termios.ECHO, "nor takes them into raw mode")

    def test_start_up_error_reads_as_plain_lines(self):
        for env in ({}, {"DOOR_CONSOLE": "none"}):
            with self.subTest(env=env), Door([], cwd=self.dir, env=env) as door:
                self.assertEqual(door.wait_exit(), 0)
                out = door.raw_output()
                self.assertIn("■ ERROR: Config file name not specified on command line!".encode(),
                              out)
                self.assertNotIn(b"\x1b[", out)

    def test_headless_io_error_line_after_start_up_reaches_standard_error(self):
        # A remote caller on a port the test listens on, nobody at the console.
        # The farewell art file cannot be created where a directory has its name.
        board = Board(self.dir, drop_path=self.dir)
        board.write("DOOR.SYS", door_sys(rate=2400))
        os.mkdir(board.path("mybye.tmp"))
        with socket.create_server(("127.0.0.1", 0)) as host:
            env = {"DOOR_CONSOLE": "none", "DOOR_COM1": f"tcp:127.0.0.1:{host.getsockname()[1]}"}
            with Door([board.config], cwd=board.dir, env=env) as door:
                self.assertEqual(door.wait_exit(), 5)
                self.assertIn(b"I/O error 5 (file access denied): mybye.tmp", door.raw_output())

    def local_board(self):
        """A drop file with rate 0 (a local session), and DOOR_LOG."""
        board = Board(self.dir, drop_path=self.dir)
        board.write("DOOR.SYS", door_sys(port="COM0:", rate=0))
        return board, {"DOOR_LOG": board.path("door.log")}

    def test_local_session_ends_when_its_console_hangs_up(self):
        # The terminal closes while the door waits for a key; the door must not
        # wait out the three-minute inactivity limit holding the node.
        board, env = self.local_board()
        for wait in ("name entry", "title", "chat"):
            args = [board.config, "LOCAL"] if wait == "name entry" else [board.config]
            with self.subTest(wait), Door(args, cwd=board.dir, env=env) as door:
                if wait == "name entry":
                    door.wait_for_text("Please enter your name:")
                    door.send(b"Ann")
                    door.wait_for_text("Please enter your name: Ann")
                else:
                    door.wait_for_text(TITLE)
                if wait == "chat":
                    door.send_key("F10")
                    door.wait_for_text("Chat mode entered")
                door.hang_up()
                self.assertEqual(door.wait_exit(), 0)
                self.assertTrue(board.read("door.log").endswith(b"] end: console input ended, exit code 0\n"))

    def test_local_session_with_no_terminal_fails_at_the_start(self):
        # DOOR_CONSOLE=none, or a host that starts the door on its caller's
        # socket with a drop file that says local: nobody could use the session.
        board, env = self.local_board()
        message = "\u25a0 ERROR: The drop file gives a local session, which needs a terminal at the local console!"
        binary = os.path.join(os.environ["DOOR_BUILD_DIR"], "vorthanex")
        host_end, door_end = socket.socketpair()
        with host_end, door_end:
            for stdin, extra in ((subprocess.DEVNULL, {"DOOR_CONSOLE": "none"}), (door_end, {})):
                with self.subTest(extra):
                    if board.exists("door.log"):
                        os.remove(board.path("door.log"))
                    run = subprocess.run([binary, board.config], cwd=board.dir, stdin=stdin, stdout=stdin,
                                         stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL="C.UTF-8", **env, **extra),
                                         timeout=15)
                    self.assertEqual(run.returncode, 0)
                    self.assertIn(message.encode(), run.stderr)
                    start, failure, end = board.read("door.log").decode().splitlines()
                    self.assertTrue(start.endswith(", local session, caller Marta Quill"), start)
                    self.assertTrue(failure.endswith("] failure: " + message), failure)
                    self.assertTrue(end.endswith("] end: start-up failure, exit code 0"), end)


    def test_headless_local_logon_ends_instead_of_waiting_for_a_name_nobody_can_type(self):
        board = Board(self.dir)
        with Door([board.config, "LOCAL"], cwd=board.dir, env={"DOOR_CONSOLE": "none"}) as door:
            self.assertEqual(door.wait_exit(), 0)
            self.assertIn("■ ERROR: Local logon needs a terminal at the local console!".encode(),
                          door.raw_output())

if __name__ == "__main__":
    unittest.main()
