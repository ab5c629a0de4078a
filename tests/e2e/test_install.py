"""cmake --install: the manual pages, installed gzipped, name the directory
where that install put the sample board, whatever the prefix, and a staging
DESTDIR never shows in them."""

import gzip
import os
import subprocess
import tempfile
import unittest

BUILD = os.environ.get("DOOR_BUILD_DIR", "build")
BOARD_FILES = ("door.cfg", "view.lst", "heading.txt", os.path.join("lists", "harbour.lst"))


def install(prefix, destdir=None):
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if destdir:
        env["DESTDIR"] = destdir
    subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], env=env, check=True,
                   stdout=subprocess.DEVNULL, timeout=120)


class InstallTest(unittest.TestCase):
    def test_manual_names_the_installed_sample_board(self):
        with tempfile.TemporaryDirectory() as tmp:
            # (prefix, DESTDIR): a user's own prefix, and a staged install for /opt
            for prefix, destdir in ((os.path.join(tmp, "home", ".local"), None),
                                    ("/opt/door", os.path.join(tmp, "stage"))):
                with self.subTest(prefix=prefix, destdir=destdir):
                    install(prefix, destdir)
                    root = (destdir or "") + prefix
                    examples = os.path.join(prefix, "share", "doc", "vorthanex", "examples")
                    for name in BOARD_FILES:
                        self.assertTrue(os.path.isfile((destdir or "") + os.path.join(examples, name)), name)
                    with gzip.open(os.path.join(root, "share", "man", "man1", "vorthanex.1.gz"), "rt") as f:
                        page = f.read()
                    self.assertIn(f".I {examples}/\n", page)  # FILES
                    self.assertIn(f"cp \\-R {examples}/* .\n", page)  # EXAMPLES
                    self.assertNotRegex(page, r"@[A-Z_]+@")
                    if destdir:
                        self.assertNotIn(destdir, page)
                    with gzip.open(os.path.join(root, "share", "man", "man1", "flaglist.1.gz"), "rt") as f:
                        self.assertIn(".TH FLAGLIST", f.read())


if __name__ == "__main__":
    unittest.main()
