"""A small board for end-to-end runs of the door: configuration, area list,
listing files, optional heading file and request log, in a scratch directory.

    board = Board(tmp, log=b"")
    Door([board.config, "LOCAL"], cwd=board.dir)
"""

import os
import re

BBS_NAME = "The Lantern Room BBS"  # 20 characters: centred from column 30
CALLER = "Ann Smith"


def listing_line(number):
    """Line n of a listing: name in columns 1-13, size 14-23, date 24-33, description 34-."""
    name = f"FILE{number:04}.ZIP"
    return f"{name:<13}{1000 + number * 37:>8}  {'03-14-93':<10}Sample file number {number}"


def listing(count):
    return b"".join(listing_line(n).encode("cp437") + b"\r\n" for n in range(1, count + 1))


# (menu label, log label with its comma, listing file name, listing bytes)
DEFAULT_AREAS = [
    ("Silicon Prairie", "PRAIRIE,", "prairie.lst", listing(40)),  # pages of 18, 18, 4
    ("Night Owl Exchange", "NIGHT OWL,", "nightowl.lst", listing(5)),
    ("Harbour Lights", "HARBOUR,", "harbour.lst", listing(18)),
]


class Board:
    def __init__(self, directory, areas=None, line7="no", heading=None, log=b"",
                 bbs_type="GAP", drop_path="\\"):
        """log=None leaves flagged.dat out; heading=None leaves heading.txt out."""
        self.dir = directory
        self.areas = DEFAULT_AREAS if areas is None else areas
        self.config = self.path("door.cfg")
        self.write("door.cfg", f"{bbs_type}\r\n{drop_path}\r\n{BBS_NAME}\r\nline four\r\n0\r\n"
                   f"line six\r\n{line7}\r\n".encode("cp437"))
        self.write("view.lst", b"".join(f"{menu},{label}{name}\r\n".encode("cp437")
                                        for menu, label, name, _ in self.areas))
        for _, _, name, data in self.areas:
            self.write(name, data)
        if heading is not None:
            self.write("heading.txt", heading)
        if log is not None:
            self.write("flagged.dat", log)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(self.path(name))


def header(label, caller=CALLER):
    """The block a caller's first request opens in the request log."""
    return b"\r\n" + caller.encode() + b"  wants the following file from: " + \
        label.encode() + b":\r\n\r\n"


# The farewell picture's bytes, written out token by token as the door's
# author drew them: ESC[..] is byte 27 and the text after it, a glyph "×n" is n
# of that CP437 byte (░ 176, ▓ 178, blank 32), quoted text is its characters.
PIECES = [
    "ESC[40m ESC[2J ESC[2;1H ESC[3;1H ESC[7C ESC[0;1;36;45m ░×35 ESC[40m ESC[A",
    "ESC[42C ESC[45m ░×31 ESC[4;1H ESC[7C ░×1 ESC[33;44m ░×2 ESC[61C ░×1 ESC[40m ESC[A",
    "ESC[72C ESC[36;45m ░×1 ESC[5;1H ESC[7C ░×1 ESC[33;44m ░×3 ESC[59C ░×2 ESC[36;45m ░×1 ESC[6;1H ESC[7C ░×1 ESC[33;44m ░×1 ESC[40m ESC[A",
    "ESC[9C ESC[44m ░×3 ESC[19C ESC[40m \"Another Great Door!\" ESC[19C ESC[44m ░×3 ESC[36;45m ░×1 ESC[7;1H ESC[40m ESC[A",
    "ESC[45m ESC[7C ░×1 ESC[33;44m ░×5 ESC[25C ESC[40m \"by\" ESC[28C ESC[44m ░×4 ESC[36;45m ░×1 ESC[8;1H ESC[7C ░×1 ESC[40m ESC[A",
    "ESC[8C ESC[33;44m ░×6 ESC[19C ESC[40m \"Quennebrakkel\" ESC[21C ESC[44m ░×5 ESC[36;45m ░×1 ESC[9;1H ESC[40m ESC[A",
    "ESC[45m ESC[7C ░×1 ESC[33;44m ░×7 ESC[51C ░×6 ESC[36;45m ░×1 ESC[10;1H ESC[7C ░×1 ESC[33;44m ░×7 ESC[40m ESC[A",
    "ESC[15C ESC[44m ░×1 ESC[13C ESC[31;40m \"Now Returning You to:\" ESC[15C ESC[33;44m ░×7 ESC[40m ESC[A",
    "ESC[72C ESC[36;45m ░×1 ESC[11;1H ESC[7C ░×1 ESC[33;44m ░×9 ESC[47C ░×8 ESC[36;45m ░×1 ESC[12;1H ESC[40m ESC[A",
    "ESC[45m ESC[7C ░×1 ESC[33;44m ░×10 ESC[45C ░×9 ESC[36;45m ░×1 ESC[13;1H ESC[7C ░×1 ESC[33;44m ░×1 ESC[40m ESC[A",
    "ESC[9C ESC[44m ░×63 ESC[40m ESC[A",
    "ESC[72C ESC[36;45m ░×1 ESC[14;1H ESC[7C ░×1 ESC[33;44m ▓×38 ESC[40m ESC[A",
    "ESC[46C ESC[44m ▓×26 ESC[36;45m ░×1 ESC[15;1H ESC[7C ░×1 ESC[33;44m ▓×7 ESC[40m ESC[A",
    "ESC[15C ESC[44m ▓×3 ESC[44C ▓×10 ESC[36;45m ░×1 ESC[16;1H ESC[7C ░×1 ESC[33;44m ▓×7 blank×3 ESC[44C ESC[40m ESC[A",
    "ESC[62C ESC[44m blank×3 ▓×7 ESC[36;45m ░×1 ESC[17;1H ESC[7C ░×1 ESC[33;44m ▓×5 blank×5 ESC[44C blank×5 ▓×3 ESC[40m ESC[A",
    "ESC[70C ESC[44m ▓×2 ESC[36;45m ░×1 ESC[18;1H ESC[7C ░×1 ESC[33;44m ▓×10 blank×21 ESC[40m ESC[A",
    "ESC[39C ESC[44m blank×23 ▓×10 ESC[36;45m ░×1 ESC[19;1H ESC[7C ░×9 ESC[40m ESC[A",
    "ESC[16C ESC[45m ░×57 ESC[40m ESC[A",
    "ESC[45m ESC[20;1H ESC[21;1H ESC[22;1H ESC[23;1H ESC[24;1H ESC[25;1H ESC[0m ESC[255D",
]

_RUN_BYTES = {"░": 176, "▓": 178, "blank": 32}


def _token_bytes(token):
    if token.startswith("ESC"):
        return b"\x1b" + token[3:].encode()
    if token.startswith('"'):
        return token[1:-1].encode("cp437")
    glyph, count = token.split("×")
    return bytes([_RUN_BYTES[glyph]]) * int(count)


def piece_bytes(piece):
    tokens = re.findall(r'"[^"]*"|\S+', piece)
    return b"".join(_token_bytes(t) for t in tokens)


def art_bytes():
    """The whole art file: 19 pieces, each but the last followed by CR LF."""
    return b"\r\n".join(piece_bytes(p) for p in PIECES)
