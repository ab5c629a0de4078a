"""Chat mode and the DOS shell from the sysop's keyboard, with a caller on a
socket: both sides type in chat, and afterwards the caller's screen is the
sysop's again; Alt+D runs the interpreter COMSPEC names on the sysop's
terminal while the caller's keys wait for the door."""

import os
import stat
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from callerline import Caller, free_port, terminal_text  # noqa: E402
from doorharness import Door  # noqa: E402

import pyte  # noqa: E402
from e2ecase import caller_board, needs_door_and_door_sys  # noqa: E402

TITLE_PROMPT = "Strike Any Key When ready!"
MENU_PROMPT = "OR ENTER CHOICE:"


class BbsTerminalScreen(pyte.Screen):
    """A BBS caller's ANSI terminal, where ESC[2J also homes the cursor (as
    ANSI.SYS does); the repaint after chat and the shell writes from there."""

    def erase_in_display(self, how=0, *args, **kwargs):
        super().erase_in_display(how, *args, **kwargs)
        if how == 2:
            self.cursor_position()


def bbs_terminal(received):
    """The caller's rows and cursor (column, row) after the bytes received."""
    screen = BbsTerminalScreen(80, 25)
    pyte.Stream(screen).feed(terminal_text(received))
    return list(screen.display), (screen.cursor.x + 1, screen.cursor.y + 1)


def unread_by_door(port):
    """Bytes waiting in the receive queue of the door's end of the caller's
    connection (the established socket whose local port is the door's)."""
    with open("/proc/net/tcp") as f:
        next(f)
        for line in f:
            fields = line.split()
            local_port = int(fields[1].split(":")[1], 16)
            if local_port == port and fields[3] == "01":
                return int(fields[4].split(":")[1], 16)
    raise AssertionError(f"no connection on port {port}")


def repainted_rows(lines):
    """Rows 1-23 as a repaint leaves them: row 23 without columns 79-80."""
    rows = [line[:80].ljust(80) for line in lines[:23]]
    rows[22] = rows[22][:78]
    return rows


@needs_door_and_door_sys
class ChatAndShellTest(unittest.TestCase):
    def setUp(self):
        self.board = caller_board(self)
        self.port = free_port()

    def start(self, env=None):
        full_env = {"DOOR_COM1": f"listen:127.0.0.1:{self.port}"}
        full_env.update(env or {})
        door = Door([self.board.config], cwd=self.board.dir, env=full_env)
        self.addCleanup(door.close)
        caller = Caller.connect(self.port)
        self.addCleanup(caller.close)
        caller.wait_for_text(TITLE_PROMPT)
        door.wait_for_text(TITLE_PROMPT)
        return door, caller

    @staticmethod
    def wait_for_line_start(door):
        """Enter in chat leaves the cursor in column 1 (two rows down)."""
        door.wait_until(lambda: door.cursor()[0] == 1, what="the cursor in column 1")

    def assert_screens_agree_after_repaint(self, door, caller, since):
        # The repaint ends with a blank, a backspace and the cursor put back.
        caller.wait_until(lambda: b" \b\x1b[" in caller.raw()[since:], what="the end of the repaint")
        local = door.dump().rows()
        callers, cursor = bbs_terminal(caller.raw())
        self.assertEqual(repainted_rows(callers), repainted_rows(local), "\n".join(callers))
        # The sysop's terminal gets the same repaint through its own pty: wait for it.
        door.wait_until(lambda: door.cursor()[:2] == cursor, what=f"the cursor back at {cursor}")
        return local

    def test_chat_both_sides_type_then_the_screens_agree(self):
        door, caller = self.start()
        door.send_key("F10")
        caller.wait_for_text("Chat mode entered..........")
        door.send(b"Hello from the sysop")
        caller.wait_for_text("Hello from the sysop")
        door.send_key("Enter")
        self.wait_for_line_start(door)
        caller.send(b"Hello from the caller, Esc is the sysop's key")
        door.wait_for_text("the sysop's key")
        caller.send(b"\r")
        self.wait_for_line_start(door)
        door.send(b"Fine")
        caller.wait_for_text("Fine")
        door.wait_for_text("Fine")
        self.assertIn("Chat mode entered..........", door.screen_text())
        
        since = len(caller.raw())
        door.send_key("Esc")
        caller.wait_for_text("Chat mode ended..........")
        local = self.assert_screens_agree_after_repaint(door, caller, since)
        self.assertIn(TITLE_PROMPT, "".join(local))
        self.assertNotIn("Chat mode", "".join(local))
        caller.send(b" ")
        caller.wait_for_text(MENU_PROMPT)

    def test_alt_d_runs_comspec_and_the_callers_keys_wait(self):
        record = os.path.join(self.board.dir, "shell-ran.txt")
        go = os.path.join(self.board.dir, "go")
        script = os.path.join(self.board.dir, "shell.sh")
        with open(script, "w") as f:
            # Records its arguments and the terminal's modes, then waits (at most
            # 20 s) for the test to let it end.
            f.write("#!/bin/sh\n"
                    f"{{ echo \"args=$#\"; stty -a; }} > '{record}.tmp' 2>&1\n"
                    f"mv '{record}.tmp' '{record}'\n"
                    f"i=0; while [ ! -e '{go}' ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done\n"
                    "exit 0\n")
        os.chmod(script, os.stat(script).st_mode | stat.S_IXUSR)
        door, caller = self.start({"COMSPEC": script})

        door.send_key("Alt+D")
        caller.wait_for_text("Your sysop has dropped to DOS.....")
        door.wait_for_text("Type EXIT to return to the door.....")
        deadline = time.monotonic() + 15
        while not os.path.exists(record) and time.monotonic() < deadline:
            time.sleep(0.05)
        with open(record) as f:
            ran = f.read()
        self.assertIn("args=0", ran)
        modes = set(ran.split())
        self.assertTrue({"icanon", "echo", "isig"} <= modes, "the terminal is handed back in its ordinary modes")

        since = len(caller.raw())
        caller.send(b" ")  # typed ahead while the sysop is away
        # The door has taken the key off the line while the shell still runs.
        deadline = time.monotonic() + 15
        while unread_by_door(self.port) and time.monotonic() < deadline:
            time.sleep(0.01)
        self.assertEqual(unread_by_door(self.port), 0, "the door read the key")
        self.assertNotIn(MENU_PROMPT, "".join(caller.screen_lines()))
        open(go, "w").close()
        # The title screen comes back, then the key typed meanwhile takes the
        # caller on to the menu: nothing of the menu came before it.
        caller.wait_for_text(MENU_PROMPT)
        after_shell = caller.raw()[since:]
        self.assertIn(TITLE_PROMPT.encode(), after_shell)
        self.assertLess(after_shell.index(TITLE_PROMPT.encode()), after_shell.index(MENU_PROMPT.encode()))
        door.wait_for_text(MENU_PROMPT)
        self.assert_screens_agree_after_repaint(door, caller, since)


if __name__ == "__main__":
    unittest.main()
