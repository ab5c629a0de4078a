"""One node of a board for end-to-end runs and benchmarks: the door with its
caller on a socket the door listens on and the sysop's terminal on a pty
(or headless), and the ways to reach each of the door's key waits."""

import os
import subprocess

from boardfixture import Board
from callerline import Caller, door_sys, free_port
from doorharness import Door

TITLE = "Strike Any Key When ready!"
MENU = "OR ENTER CHOICE:"
FLAG_PROMPT = "ONTINUE ?:"
NAME_ENTRY = "Enter The Name of the File:"
CHAT = "Chat mode entered.........."
KEPT_REQUEST = b"KEPT.ZIP"


class Node:
    """One door with its caller on a socket the door listens on; the sysop's
    terminal on a pty (headless when console=False)."""

    def __init__(self, directory, console=True):
        os.makedirs(directory)
        self.board = Board(directory, log=b"", drop_path=directory)
        self.board.write("DOOR.SYS", door_sys(rate=38400))
        port = free_port()
        env = {"DOOR_COM1": f"listen:127.0.0.1:{port}"}
        if console:
            self.door = Door([self.board.config], cwd=directory, env=env)
            self.proc = self.door.proc
        else:
            self.door = None
            full = dict(os.environ, DOOR_CONSOLE="none", **env)
            self.proc = subprocess.Popen([os.path.join(os.environ["DOOR_BUILD_DIR"], "vorthanex"),
                                          self.board.config], cwd=directory, env=full,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
        self.caller = Caller.connect(port)
        self.caller.wait_for_text(TITLE)

    def to_menu(self):
        self.caller.send(b" ")
        self.caller.wait_for_text(MENU)

    def to_flag_prompt(self):
        self.to_menu()
        self.caller.send(b"1")
        self.caller.wait_for_text(FLAG_PROMPT)

    def close(self):
        self.caller.close()
        if self.door:
            self.door.close()
        elif self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def request_entry(node):
    node.to_flag_prompt()
    node.caller.send(b"F")
    node.caller.wait_for_text(NAME_ENTRY)
    node.caller.send(KEPT_REQUEST + b"\r")
    node.caller.wait_for_text(FLAG_PROMPT)
    node.caller.clear_screen_copy()
    node.caller.send(b"F")
    node.caller.wait_for_text(NAME_ENTRY)
    node.caller.send(b"HALF")


def chat(node):
    node.door.send_key("F10")
    node.caller.wait_for_text(CHAT)


WAITS = [
    ("title screen", lambda node: None),
    ("area menu", Node.to_menu),
    ("flag prompt", Node.to_flag_prompt),
    ("request entry", request_entry),
    ("chat", chat),
]
