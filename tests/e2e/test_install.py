"""cmake --install: the manual pages, installed gzipped, name the directory
where that install put the sample board, whatever the prefix, and a staging
DESTDIR never shows in them; the examples are all there. tools/uninstall
removes every file an install put under a prefix, whichever install of the
build directory that was, and nothing else."""

import gzip
import os
import subprocess
import tempfile
import unittest

BUILD = os.environ.get("DOOR_BUILD_DIR", "build")
SOURCE = os.environ.get("DOOR_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BOARD_FILES = ("door.cfg", "view.lst", "heading.txt", os.path.join("lists", "harbour.lst"),
               "node1.cfg", "node2.cfg", os.path.join("node1", "DOOR.SYS"), os.path.join("node2", "DOOR.SYS"),
               os.path.join("systemd", "vorthanex.socket"), os.path.join("systemd", "vorthanex@.service"),
               "inetd.conf", "install-xtrn.ini")


def files_under(root):
    return sorted(os.path.relpath(os.path.join(d, f), root) for d, _, names in os.walk(root) for f in names)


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

    def test_uninstall_removes_what_any_install_put_under_the_prefix(self):
        with tempfile.TemporaryDirectory() as tmp:
            first, second = os.path.join(tmp, "first"), os.path.join(tmp, "second")
            install(first)
            installed = files_under(first)
            install(second)  # the build's install_manifest.txt now names the second only
            own = os.path.join(first, "bin", "sysop-tool")
            with open(own, "w") as f:
                f.write("#!/bin/sh\n")
            done = subprocess.run([os.path.join(SOURCE, "tools", "uninstall"), BUILD, first], check=True,
                                  capture_output=True, text=True, timeout=120)
            self.assertEqual(files_under(first), [os.path.join("bin", "sysop-tool")], "a file of the sysop's stays")
            self.assertFalse(os.path.exists(os.path.join(first, "share", "doc", "vorthanex")))
            for name in installed:
                self.assertIn(f"removed {os.path.join(first, name)}\n", done.stdout)
            self.assertEqual(files_under(second), installed, "another prefix is left alone")


if __name__ == "__main__":
    unittest.main()
