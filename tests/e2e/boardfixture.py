"""A small board for end-to-end runs of the door: configuration, area list,
listing files, optional heading file and request log, in a scratch directory.

    board = Board(tmp, log=b"")
    Door([board.config, "LOCAL"], cwd=board.dir)
"""

import os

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
    def __init__(self, directory, areas=None, line7="no", heading=None, log=b""):
        """log=None leaves flagged.dat out; heading=None leaves heading.txt out."""
        self.dir = directory
        self.areas = DEFAULT_AREAS if areas is None else areas
        self.config = self.path("door.cfg")
        self.write("door.cfg", b"GAP\r\n\\\r\n" + BBS_NAME.encode() + b"\r\nline four\r\n0\r\n"
                   b"line six\r\n" + line7.encode() + b"\r\n")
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
