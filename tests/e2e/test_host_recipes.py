"""The README's recipe for each Linux BBS host, run as written: the command
lines, scripts and menu entries are read from README.md, the host's own
placeholders filled in as that host fills them, its paths moved under a
scratch directory and the installed door replaced by the built one. The
door's directory is made by the recipe's own shell lines (the sample board,
flagged.dat, the configurations per node). Each starts the door with the
descriptors and the drop file the host gives (the drop files WWIV and
Synchronet wrote, where they were captured) and runs a whole session:
flagged.dat must hold the request under the caller's name."""

import configparser
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import Board, header  # noqa: E402
from callerline import Caller, door_sys, fixture, with_lines  # noqa: E402
from doorharness import _door_binary, binary_exists  # noqa: E402
from hostedrun import HostedRun  # noqa: E402

SOURCE = os.environ.get("DOOR_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
EXAMPLES = os.path.join(SOURCE, "examples")
HOST_FIXTURES = os.path.join(SOURCE, "tests", "fixtures", "hosts")
INSTALLED_DOOR = "/usr/bin/vorthanex"
INSTALLED_EXAMPLES = "/usr/share/doc/vorthanex/examples"

TITLE = b"Strike Any Key When ready!"
MENU = b"OR ENTER CHOICE:"
FLAG_PROMPT = b"ONTINUE ?:"
REQUEST = b"FILE0002.ZIP"


def readme_section(title):
    """The README's text under the heading that starts with title, to the next heading."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read()
    start = text.index("\n### " + title)
    end = re.search(r"\n##+ ", text[start + 1:])
    return text[start:start + 1 + end.start()] if end else text[start:]


def readme_section_of_level(heading, containing):
    """The README's text of the ## section that starts with heading, to the next ## heading."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read()
    start = text.index("\n" + heading)
    end = text.find("\n## ", start + 1)
    section = text[start:end if end >= 0 else len(text)]
    assert containing in section, f"{heading!r} does not say {containing!r}"
    return section


def code_blocks(section):
    return re.findall(r"```[a-z]*\n(.*?)```", section, re.S)


def table_row(section, first_cell):
    """The cells after the first of the table row that starts with first_cell, code marks taken off."""
    for line in section.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if cells[0] == first_cell:
            return [cell.strip("`") for cell in cells[1:]]
    raise AssertionError(f"no README table row {first_cell!r}")


def enigma_entry(section, name):
    """cmd, args, env, cwd, dropFileType and io of one abracadabra menu entry."""
    block = next(b for b in code_blocks(section) if name + ": {" in b)
    body = block[block.index(name + ": {"):]
    body = body[:body.index("\n}")]
    field = lambda key: re.search(rf"^\s*{key}: (\S+)$", body, re.M).group(1)  # noqa: E731
    args = re.findall(r'"([^"]*)"', re.search(r"args: \[(.*?)\]", body, re.S).group(1))
    env = dict(re.findall(r"^\s*(\w+): (.+)$", re.search(r"env: \{(.*?)\}", body, re.S).group(1), re.M))
    return {"cmd": field("cmd"), "args": args, "env": env, "cwd": field("cwd"),
            "dropFileType": field("dropFileType"), "io": field("io")}


def setup_block(section):
    """The recipe's shell lines that make the door's directory."""
    return next(b for b in code_blocks(section) if ": > flagged.dat" in b)


class BoardDirectory:
    """A door's directory the recipe made: its files read and written by name."""

    def __init__(self, directory):
        self.dir = directory

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def first_area_label(self):
        return self.read("view.lst").split(b"\r\n")[0].split(b",")[1].decode("cp437") + ","


def copy_host_files(host, directory, names=None):
    os.makedirs(directory, exist_ok=True)
    source = os.path.join(HOST_FIXTURES, host)
    for name in names or os.listdir(source):
        if name != "README.md":
            shutil.copy(os.path.join(source, name), directory)


def replace_line(path, number, text):
    """Line `number` of a drop file replaced, its line ends (LF or CR LF) kept."""
    with open(path, "rb") as f:
        data = f.read()
    end = b"\r\n" if b"\r\n" in data else b"\n"
    lines = data.split(end)
    lines[number - 1] = text
    with open(path, "wb") as f:
        f.write(end.join(lines))


@unittest.skipUnless(binary_exists("vorthanex"), "vorthanex is not built")
class HostRecipeTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self._tmp.cleanup)
        self.root = self._tmp.name  # stands for the host's install directory

    def board(self, directory):
        os.makedirs(directory, exist_ok=True)
        Board(directory, log=b"")
        self.board_ = BoardDirectory(directory)
        return self.board_

    def set_up_board(self, section, host_root, directory):
        """Runs the recipe's set-up lines, as the sysop pastes them into a shell."""
        os.makedirs(os.path.dirname(directory), exist_ok=True)
        lines = self.local(setup_block(section), host_root).replace(INSTALLED_EXAMPLES, EXAMPLES)
        subprocess.run(["/bin/sh", "-e", "-c", lines], check=True, cwd=self.root, timeout=30,
                       env={"PATH": os.environ["PATH"], "HOME": self.root})
        self.board_ = BoardDirectory(directory)
        self.assertEqual(self.board_.read("flagged.dat"), b"")

    def config(self, name, bbs_type, drop_dir):
        self.board_.write(name, f"{bbs_type}\r\n{drop_dir}\r\nThe Lantern Room BBS\r\nline four\r\n0\r\n".encode())

    def local(self, text, host_root):
        """A recipe's text with the host's paths under the scratch directory and the built door."""
        return text.replace(host_root, self.root).replace(INSTALLED_DOOR, _door_binary("vorthanex"))

    def start(self, argv, cwd, env, **kw):
        run = HostedRun(argv, cwd=cwd, env=env, **kw)
        self.addCleanup(run.close)
        return run

    def assert_whole_session(self, line, run, caller_name):
        """Title, menu, area 1, one request, exit, quit: on the caller's line
        (a Caller on a socket, or the run's own pty)."""
        wait = line.wait_for_raw if isinstance(line, Caller) else line.wait_for
        wait(TITLE)
        line.send(b" ")
        wait(MENU)
        line.send(b"1")
        wait(FLAG_PROMPT)
        line.send(b"F" + REQUEST + b"\rXQ")
        self.assertEqual(run.wait_exit(), 0)
        raw = line.raw()
        self.assertIn(b"Lumadex", raw, "the sign-off reaches the caller")
        self.assertNotIn(b"Time Left", raw, "the status line is the sysop's, never the caller's")
        self.assertEqual(self.board_.read("flagged.dat"),
                         header(self.board_.first_area_label(), caller_name) + REQUEST + b"\r")
        self.assertTrue(self.board_.read("door.log").endswith(b"] end: session over, exit code 0\n"))
        self.board_.write("flagged.dat", b"")

    # --- ENiGMA½: an abracadabra entry per menu item

    ENIGMA_CALLERS = {"1": "Harlan Voss", "2": "Marta Quill"}  # as ENiGMA's drop files name them

    def enigma_run(self, entry, env_mode, node, **substitutions):
        # ENiGMA's env: map, as the whole environment or merged into ENiGMA's own.
        env = {key: self.local(value, "/home/enigma") for key, value in entry["env"].items()}
        if env_mode == "merged":
            env = dict({"PATH": os.environ["PATH"], "HOME": self.root, "LANG": "C.UTF-8"}, **env)
        args = [self.local(arg, "/home/enigma") for arg in entry["args"]]
        for placeholder, value in dict(node=node, **substitutions).items():
            args = [arg.replace("{" + placeholder + "}", value) for arg in args]
        return [self.local(entry["cmd"], "/home/enigma")] + args, self.local(entry["cwd"], "/home/enigma"), env

    def enigma_entry_and_board(self, name):
        section = readme_section("ENiGMA")
        entry = enigma_entry(section, name)
        self.set_up_board(section, "/home/enigma", self.local(entry["cwd"], "/home/enigma"))
        return entry

    def enigma_drop_dir(self, node):
        return os.path.join(self.root, "enigma-bbs", "drop", "node" + node)

    def test_enigma_stdio_entry(self):
        entry = self.enigma_entry_and_board("doorVorthanex")
        self.assertEqual(entry["io"], "stdio")
        for node, caller_name in self.ENIGMA_CALLERS.items():
            drop_dir = self.enigma_drop_dir(node)
            for env_mode in ("replaced", "merged"):
                with self.subTest(node=node, env=env_mode):
                    argv, cwd, env = self.enigma_run(entry, env_mode, node)
                    if os.path.isdir(drop_dir):
                        shutil.rmtree(drop_dir)
                    # Before ENiGMA has written the drop file: the message reaches
                    # the caller's terminal in CP437, which is how ENiGMA reads it.
                    run = self.start(argv, cwd, env)
                    self.assertEqual(run.wait_exit(), 0)
                    self.assertIn(b"\xfe ERROR: " + drop_dir.encode() + b"/DOOR.SYS not found!", run.raw())
                    copy_host_files(os.path.join("enigma-0.5", "node" + node), drop_dir, ["DOOR.SYS"])
                    os.remove(self.board_.path("door.log"))
                    run = self.start(argv, cwd, env)
                    self.assert_whole_session(run, run, caller_name)

    def test_enigma_socket_entry(self):
        entry = self.enigma_entry_and_board("doorVorthanexSocket")
        self.assertEqual(entry["io"], "socket")
        for node, caller_name in self.ENIGMA_CALLERS.items():
            # As ENiGMA writes it: comm type 2 and handle -1, the line from DOOR_COM1.
            copy_host_files(os.path.join("enigma-0.5", "node" + node), self.enigma_drop_dir(node), ["door32.sys"])
            for env_mode in ("replaced", "merged"):
                with self.subTest(node=node, env=env_mode), socket.create_server(("127.0.0.1", 0)) as server:
                    port = str(server.getsockname()[1])
                    argv, cwd, env = self.enigma_run(entry, env_mode, node, srvPort=port)
                    run = self.start(argv, cwd, env, stdio=subprocess.DEVNULL)
                    server.settimeout(15)
                    with Caller(server.accept()[0]) as caller:
                        self.assert_whole_session(caller, run, caller_name)

    # --- WWIV 5.9: chains through the script beside the board

    def wwiv_script(self):
        """The script copied from the README as it stands (not yet executable), then the set-up."""
        section = readme_section("WWIV")
        script = next(b for b in code_blocks(section) if b.startswith("#!/bin/sh"))
        board_dir = os.path.join(self.root, "doors", "vorthanex")
        os.makedirs(board_dir)
        with open(os.path.join(board_dir, "run"), "w") as f:
            f.write(self.local(script, "/srv/wwiv"))
        self.set_up_board(section, "/srv/wwiv", board_dir)
        return section

    def test_wwiv_chains(self):
        section = self.wwiv_script()
        temp = os.path.join(self.root, "e", "1", "temp")
        copy_host_files("wwiv-5.9", temp)
        socket_path = os.path.join(self.root, "node1.sock")
        wwiv_env = {"PATH": os.environ["PATH"], "HOME": self.root, "WWIV_INSTANCE": "1"}
        for how in ("STDIO", "DOOR32 (Socket)", "Listen UNIX Socket"):
            with self.subTest(how):
                filename = table_row(section, how)[0]
                self.assertLessEqual(len(filename), 79, "WWIV's Filename field takes 79 characters")
                command = self.local(filename, "/srv/wwiv").replace("%N", "1")
                if how == "STDIO":
                    run = self.start(command.split(), self.root, wwiv_env)
                    self.assert_whole_session(run, run, "Marta Quill")
                elif how == "DOOR32 (Socket)":
                    host_end, door_end = socket.socketpair()
                    with host_end, door_end:
                        argv = command.replace("%H", str(door_end.fileno())).split()
                        run = self.start(argv, self.root, wwiv_env, stdio=subprocess.DEVNULL,
                                         pass_fds=(door_end.fileno(),))
                        door_end.close()
                        with Caller(host_end) as caller:
                            self.assert_whole_session(caller, run, "Marta Quill")
                else:
                    with socket.socket(socket.AF_UNIX) as server:
                        server.bind(socket_path)
                        server.listen(1)
                        server.settimeout(15)
                        argv = command.replace("%Z", socket_path).split()
                        run = self.start(argv, self.root, wwiv_env, stdio=subprocess.DEVNULL)
                        with Caller(server.accept()[0]) as caller:
                            self.assert_whole_session(caller, run, "Marta Quill")
        # The chain's exec_mode rewritten to none: %Z empty, as the recipe warns.
        command = self.local(table_row(section, "Listen UNIX Socket")[0], "/srv/wwiv")
        run = self.start(command.replace("%N", "1").replace("%Z", "").split(), self.root, wwiv_env,
                         stdio=subprocess.DEVNULL)
        self.assertEqual(run.wait_exit(), 0)
        warned = re.search(r'`door.log` says "(.*?)"', section.replace("\n", " "), re.S).group(1)
        self.assertIn(warned.encode(), self.board_.read("door.log"))

    # --- Synchronet 3.22: two external programs, no shell

    def test_synchronet_programs(self):
        section = readme_section("Synchronet")
        stdio_command, socket_command = table_row(section, "Command Line")
        node_dir = os.path.join(self.root, "node1")
        self.set_up_board(section, "/sbbs", os.path.join(self.root, "xtrn", "vorthanex"))  # the start-up directory
        copy_host_files("synchronet-3.22", node_dir)
        sbbs_env = {"PATH": os.environ["PATH"], "HOME": self.root, "SBBSNODE": node_dir + "/", "SBBSNNUM": "1"}
        # Synchronet's installer makes the same two programs as the table.
        installer = configparser.ConfigParser(interpolation=None)
        installer.read_string("[root]\n" + self.board_.read("install-xtrn.ini").decode())
        self.assertEqual({installer[code]["cmd"] for code in ("prog:VORTHXIO", "prog:VORTHXSK")},
                         {stdio_command, socket_command})
        self.assertEqual([installer["prog:VORTHXIO"]["type"], installer["prog:VORTHXSK"]["type"]],
                         ["XTRN_GAP", "XTRN_DOOR32"])
        self.assertEqual(table_row(section, "Internal Code"), ["VORTHXIO", "VORTHXSK"])
        for name, command in (("stdio", stdio_command), ("socket", socket_command)):
            with self.subTest(name):
                self.assertLessEqual(len(command), 100, "Synchronet cuts a longer command line")
                argv = self.local(command, "/sbbs").replace("%#", "1").split()
                host_end, door_end = socket.socketpair()
                with host_end, door_end:
                    if name == "stdio":  # type=3, the caller on standard input and output
                        run = self.start(argv, self.board_.dir, sbbs_env, stdio=door_end.fileno())
                        caller_name = "Mazlnr Quill"
                    else:  # type=12, the handle on DOOR32.SYS line 2 as %H
                        replace_line(os.path.join(node_dir, "DOOR32.SYS"), 2, str(door_end.fileno()).encode())
                        run = self.start(argv, self.board_.dir, sbbs_env, stdio=subprocess.DEVNULL,
                                         pass_fds=(door_end.fileno(),))
                        caller_name = "Mahfms Quill"
                    door_end.close()
                    with Caller(host_end) as caller:
                        self.assert_whole_session(caller, run, caller_name)

    # --- A console for the sysop: the door in a tmux window, the host waiting

    @unittest.skipUnless(shutil.which("tmux"), "no tmux")
    def test_console_script_gives_the_sysop_a_tmux_window(self):
        script = next(b for b in code_blocks(readme_section_of_level("## Trying a remote caller", "F10"))
                      if "tmux new-window" in b)
        board = self.board(os.path.join(self.root, "doors", "vorthanex"))
        Board(board.dir, log=b"", drop_path=board.dir)
        board.write("DOOR.SYS", door_sys())
        path = board.path("console")
        with open(path, "w") as f:
            f.write(self.local(script, "/home/enigma"))
        os.chmod(path, 0o755)
        env = {"PATH": os.environ["PATH"], "HOME": self.root, "TMUX_TMPDIR": self.root}
        tmux = lambda *args: subprocess.run(["tmux", *args], env=env, check=True, timeout=15,  # noqa: E731
                                            capture_output=True, text=True).stdout
        tmux("-f", "/dev/null", "new-session", "-d", "-s", "bbs", "-x", "80", "-y", "25")
        self.addCleanup(subprocess.run, ["tmux", "kill-server"], env=env, capture_output=True, timeout=15)
        with socket.create_server(("127.0.0.1", 0)) as server:
            server.settimeout(15)
            run = self.start([path, "door.cfg", f"tcp:127.0.0.1:{server.getsockname()[1]}"], self.root, env,
                             stdio=subprocess.DEVNULL)
            with Caller(server.accept()[0]) as caller:
                caller.wait_for_raw(TITLE)
                # The sysop's window shows the status line and takes the sysop's keys.
                deadline = time.monotonic() + 15
                while "Time Left" not in tmux("capture-pane", "-p", "-t", "bbs:door"):
                    self.assertLess(time.monotonic(), deadline, "no status line in the sysop's window")
                    time.sleep(0.1)
                tmux("send-keys", "-t", "bbs:door", "F10")
                caller.wait_for_raw(b"Chat mode entered")
                tmux("send-keys", "-t", "bbs:door", "Escape")
                caller.wait_for_raw(b"Chat mode ended")
                caller.send(b" ")
                caller.wait_for_raw(MENU)
                caller.send(b"Q")
                self.assertEqual(run.wait_exit(), 0, "the script waits for the door's end")
        self.assertTrue(board.read("door.log").endswith(b"] end: session over, exit code 0\n"))

    # --- Mystic: as its documentation says it starts a door

    def test_mystic_door32_command(self):
        section = readme_section("Mystic")
        data = next(b for b in code_blocks(section) if "vorthanex" in b).strip()
        self.board(os.path.join(self.root, "doors", "vorthanex"))
        temp = os.path.join(self.root, "temp1")
        os.makedirs(temp)
        self.config("node1.cfg", "DOOR32", temp)
        host_end, door_end = socket.socketpair()
        with host_end, door_end:
            with open(os.path.join(temp, "DOOR32.SYS"), "wb") as f:
                f.write(with_lines(fixture("DOOR32.SYS"), {1: b"2", 2: str(door_end.fileno()).encode()}))
            command = self.local(data, "/mystic").replace("%3", "1")
            # /bin/sh runs the Data line, the caller's terminal on its standard input and output.
            run = self.start(["/bin/sh", "-c", command], self.root, {"PATH": os.environ["PATH"]},
                             pass_fds=(door_end.fileno(),))
            door_end.close()
            with Caller(host_end) as caller:
                self.assert_whole_session(caller, run, "Marta Quill")
            self.assertNotIn(b"\x1b[", run.raw(), "nothing of the sysop's screen on the door's own terminal")


if __name__ == "__main__":
    unittest.main()
