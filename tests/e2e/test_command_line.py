"""-h or --help, and --version, of both programs: plain text on standard output and
exit 0, touching nothing; any other first argument is still the door's
configuration file."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorharness import _door_binary  # noqa: E402


def run(program, *args, cwd):
    return subprocess.run([_door_binary(program), *args], cwd=cwd, capture_output=True,
                          stdin=subprocess.DEVNULL, timeout=15,
                          env=dict(os.environ, DOOR_CONSOLE="none"))


class CommandLineTest(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self._tmp.cleanup)
        self.dir = self._tmp.name

    def test_help_and_version_print_and_exit_zero_without_touching_anything(self):
        cases = (("vorthanex", "--help", b"Usage: vorthanex CONFIG [LOCAL]\n"),
                 ("vorthanex", "-h", b"Usage: vorthanex CONFIG [LOCAL]\n"),
                 ("flaglist", "-h", b"Usage: flaglist\n"),
                 ("vorthanex", "--version", b"vorthanex "),
                 ("flaglist", "--version", b"flaglist "))
        for program, word, start in cases:
            with self.subTest(program=program, word=word):
                done = run(program, word, cwd=self.dir)
                self.assertEqual(done.returncode, 0)
                self.assertTrue(done.stdout.startswith(start), done.stdout)
                self.assertNotIn(b"\x1b", done.stdout)
                self.assertEqual(done.stderr, b"")
        self.assertEqual(os.listdir(self.dir), [])

    def test_help_to_a_full_disk_fails(self):
        for program in ("vorthanex", "flaglist"):
            with self.subTest(program=program), open("/dev/full", "wb") as full:
                done = subprocess.run([_door_binary(program), "--help"], cwd=self.dir, stdout=full,
                                      stdin=subprocess.DEVNULL, timeout=15)
                self.assertEqual(done.returncode, 1)

    def test_any_other_first_argument_is_the_configuration_file(self):
        for name in ("-H", "--HELP", "--help=x", "help", "-hx"):
            with self.subTest(name=name):
                done = run("vorthanex", name, cwd=self.dir)
                self.assertEqual(done.returncode, 0)
                self.assertIn(b"Unable to open file '" + name.encode() + b"'!", done.stderr)


if __name__ == "__main__":
    unittest.main()
