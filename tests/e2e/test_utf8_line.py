"""A caller on an ordinary UTF-8 terminal: with utf8: on the line the door's
CP437 screens arrive as UTF-8 and the caller's UTF-8 keys come back as CP437,
with or without the telnet layer; auto: asks the terminal once and falls
back to CP437 when it does not answer."""

import codecs
import os
import sys
import time
import unittest


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from boardfixture import header, listing  # noqa: E402
from callerline import Caller, free_port, terminal_text  # noqa: E402
from doorharness import Door, pump_output  # noqa: E402
from e2ecase import caller_board, needs_door_and_door_sys  # noqa: E402

CALLER_NAME = "Marta Quill"
FLAG_PROMPT = "<F>lag file, E<X>IT or <C>ONTINUE ?:"
# Accented letters, blocks and a no-break space (FFh) in a listing's lines.
ODD_LISTING = ("CAFÉ.ZIP        1234  03-14-93  Crème brûlée für Ärzte ░▒▓█ ╔═╗\r\n"
               "NBSP.ZIP        4321  03-14-93  a\u00a0b  ■ ½ ß\r\n").encode("cp437")


def strip_telnet(data):
    """Client data without telnet commands (the door never sends FFh as data on utf8:)."""
    out, i = bytearray(), 0
    while i < len(data):
        if data[i] != 0xFF:
            out.append(data[i])
            i += 1
        elif i + 1 < len(data) and data[i + 1] in (0xFB, 0xFC, 0xFD, 0xFE):
            i += 3
        elif i + 1 < len(data) and data[i + 1] == 0xFA:
            i = data.index(b"\xff\xf0", i) + 2
        else:
            i += 2
    return bytes(out)


class Utf8Caller(Caller):
    """A Linux terminal: decodes what arrives as UTF-8 (strictly, so a stray
    CP437 byte fails the test) and answers a cursor position request."""

    def __init__(self, sock, answers_cursor_report=True, telnet=False, **kw):
        self._decoder = codecs.getincrementaldecoder("utf-8")("strict")
        self._answers = answers_cursor_report
        self._telnet = telnet
        self.decode_error = None
        super().__init__(sock, **kw)

    def _answer(self, data):
        if self._answers:
            self.sock.sendall(data.encode())

    def _feed(self, data):
        if self._telnet:
            data = strip_telnet(data)
        try:
            self._stream.feed(self._decoder.decode(data))
        except UnicodeDecodeError as error:
            self.decode_error = self.decode_error or error
            self._stream.feed(terminal_text(data))

    def _read_loop(self):
        # Set here, before the first byte is fed: the probe comes first of all.
        self._screen.write_process_input = self._answer
        pump_output(lambda: self.sock.recv(65536), self._feed, self)


class Cp437Caller(Caller):
    """A BBS terminal that never answers a cursor position request."""


def window_rows(lines):
    return [line.rstrip() for line in lines[:23]]


@needs_door_and_door_sys
class Utf8LineTest(unittest.TestCase):
    def setUp(self):
        areas = [("Odd Letters", "ODD,", "odd.lst", ODD_LISTING),
                 ("Silicon Prairie", "PRAIRIE,", "prairie.lst", listing(40))]
        self.board = caller_board(self, areas=areas)

    def session(self, prefix, caller_class=Utf8Caller, **caller_kw):
        port = free_port()
        door = Door([self.board.config], cwd=self.board.dir,
                    env={"DOOR_COM1": f"{prefix}listen:127.0.0.1:{port}"})
        return door, port, lambda: caller_class.connect(port, **caller_kw)

    def assert_same_screens(self, door, caller, text):
        caller.wait_for_text(text)
        door.wait_for_text(text)
        self.assertEqual(window_rows(caller.screen_lines()), window_rows(door.dump().rows()))

    def wait_for_log(self, data, timeout=15):
        deadline = time.monotonic() + timeout
        while data not in self.board.read("flagged.dat"):
            self.assertLess(time.monotonic(), deadline,
                            f"{data!r} never reached flagged.dat: {self.board.read('flagged.dat')!r}")
            time.sleep(0.02)

    def run_odd_listing(self, door, caller, typed_name="ÜBER.ZIP"):
        """Title, menu, the odd listing; a flag typed in UTF-8; quit."""
        self.assert_same_screens(door, caller, "Strike Any Key When ready!")
        caller.send(b" ")
        self.assert_same_screens(door, caller, "OR ENTER CHOICE:")
        caller.send(b"1")
        self.assert_same_screens(door, caller, FLAG_PROMPT)
        caller.send(b"f" + typed_name.encode("utf-8") + b"\r")
        self.wait_for_log(typed_name.encode("cp437"))
        caller.send(b"xq")
        self.assertEqual(door.wait_exit(), 0)
        caller.wait_closed()

    def test_utf8_caller_sees_the_local_window_and_types_cp437_into_the_log(self):
        door, _, connect = self.session("utf8:")
        with door, connect() as caller:
            self.run_odd_listing(door, caller)
            self.assertIsNone(caller.decode_error, "every byte the caller got is UTF-8")
            self.assertIn("brûlée für Ärzte ░▒▓█ ╔═╗".encode(), caller.raw())
        self.assertEqual(self.board.read("flagged.dat"), header("ODD,", CALLER_NAME) + b"\x9aBER.ZIP\r")

    def test_utf8_over_telnet_sends_ff_as_a_no_break_space_never_as_iac(self):
        for prefix in ("utf8:telnet:", "telnet:utf8:"):
            with self.subTest(prefix=prefix):
                self.board.write("flagged.dat", b"")
                door, _, connect = self.session(prefix, telnet=True)
                with door, connect() as caller:
                    self.assert_same_screens(door, caller, "Strike Any Key When ready!")
                    caller.send(b" 1")
                    self.assert_same_screens(door, caller, FLAG_PROMPT)
                    self.assertIn("a\u00a0b  ■ ½ ß", "\n".join(caller.screen_lines()))
                    self.assertIsNone(caller.decode_error)
                    data = strip_telnet(caller.raw())
                    self.assertIn("\u00a0b  ■".encode(), data)
                    self.assertNotIn(b"\xff\xff", caller.raw(), "nothing needed IAC doubling")
                    caller.send(b"xq")
                    self.assertEqual(door.wait_exit(), 0)

    @staticmethod
    def caller_cursor(caller):
        """(column, row) of the caller's cursor, 1-based."""
        with caller._lock:
            return caller._screen.cursor.x + 1, caller._screen.cursor.y + 1

    def test_chat_with_del_leaves_the_two_screens_alike_cell_by_cell(self):
        """The caller's Backspace key (DEL) and the sysop's rub out on both
        screens, a DEL in column 1 does nothing on either, and a pasted
        arrow is a '?', not an Esc."""
        door, _, connect = self.session("utf8:")
        with door, connect() as caller:
            self.assert_same_screens(door, caller, "Strike Any Key When ready!")
            door.send_key("F10")
            caller.wait_for_text("Chat mode entered..........")
            caller.send("Hellp\x7fo \u2190[2J caller\r\x7f".encode())
            door.wait_for_text("Hello ?[2J caller")
            door.wait_until(lambda: door.cursor()[0] == 1, what="the caller's Enter")
            typing_row = door.cursor()[1]
            door.send(b"Sysop: abcd\x7f\x7f")
            rubbed_out = (len("Sysop: ab") + 1, typing_row)
            # The cursor stood there once already, after the b: the rubouts
            # themselves reaching the caller mark the end (the door's own
            # screen has them first).
            caller.wait_until(lambda: caller.raw().rpartition(b"d")[2].count(b"\b \b") == 2,
                              what="the rubouts at the caller")
            door.wait_until(lambda: door.cursor()[:2] == rubbed_out, what="the sysop's rubouts")
            local = door.dump().rows()
            callers, cursor = caller.screen_lines(), self.caller_cursor(caller)
            for row in range(23):
                self.assertEqual(callers[row].ljust(80), local[row], f"row {row + 1}")
            self.assertEqual(cursor, door.cursor()[:2])
            self.assertIsNone(caller.decode_error)
            self.assertNotIn("\u2302".encode(), caller.raw(), "DEL never goes as the house glyph")
            door.send_key("Esc")
            caller.wait_for_text("Strike Any Key When ready!")

    def test_auto_finds_a_utf8_terminal_by_its_cursor_report(self):
        door, _, connect = self.session("auto:")
        with door, connect() as caller:
            caller.wait_for_text("Strike Any Key When ready!")
            self.assertIsNone(caller.decode_error, "the probe found UTF-8")
            self.run_odd_listing(door, caller)
            self.assertIsNone(caller.decode_error)
            raw = caller.raw()
            self.assertTrue(raw.startswith(b"\r\xc3\xa9\x1b[6n\r\x1b[K"), raw[:40])
        self.assertEqual(self.board.read("flagged.dat"), header("ODD,", CALLER_NAME) + b"\x9aBER.ZIP\r")

    def test_auto_keeps_cp437_for_a_terminal_that_does_not_answer(self):
        door, _, connect = self.session("auto:", caller_class=Cp437Caller)
        with door, connect() as caller:
            self.assert_same_screens(door, caller, "Strike Any Key When ready!")
            caller.send(b" 1")
            self.assert_same_screens(door, caller, FLAG_PROMPT)
            self.assertIn("brûlée".encode("cp437"), caller.raw(), "CP437 bytes as without a prefix")
            caller.send(b"f\x9aBER.ZIP\rxq")
            self.assertEqual(door.wait_exit(), 0)
        self.assertEqual(self.board.read("flagged.dat"), header("ODD,", CALLER_NAME) + b"\x9aBER.ZIP\r")


if __name__ == "__main__":
    unittest.main()
