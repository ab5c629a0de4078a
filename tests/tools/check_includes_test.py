#!/usr/bin/env python3
"""tools/check-includes on small trees: each fault it must find, and a sound tree it must pass."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'check-includes')

# A sound tree: every layer includes only itself and the layers below.
SOUND = {
    'platform/pc/clock.h': '',
    'platform/pc/clock.cpp': '#include "platform/pc/clock.h"\n',
    'platform/dos/program.cpp': '#include "platform/pc/clock.h"\n#include <vector>\n',
    'doorlib/output.cpp': '#include "doorlib/output.h"\n#include "platform/pc/clock.h"\n',
    'doorlib/output.h': '',
    'farewell/art.cpp': '#include "doorlib/output.h"\n',
    'door/menu.cpp': '#include "farewell/art.h"\n#include "doorlib/output.h"\n',
    'farewell/art.h': '',
    'flaglist/main.cpp': '#include "platform/dos/program.h"\n',
    'platform/dos/program.h': '',
}


def run(files, *options):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), 'w') as out:
                out.write(text)
        done = subprocess.run([sys.executable, CHECKER, *options, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckIncludesTest(unittest.TestCase):
    def test_sound_tree_passes(self):
        self.assertEqual(run(SOUND)[0], 0)

    def test_each_fault_is_found_and_named(self):
        cases = [
            ('module cycle through a header and the other module',
             {'doorlib/input.cpp': '#include "doorlib/output.h"\n', 'doorlib/output.cpp': '#include "doorlib/input.h"\n',
              'doorlib/input.h': ''},
             'module cycle (2 modules: doorlib/input doorlib/output)'),
            ('module cycle by an include beside the file',
             {'door/a.h': '#include "b.h"\n', 'door/b.h': '', 'door/b.cpp': '#include "door/a.h"\n'},
             'door/a -> door/b -> door/a'),
            ('folder cycle without a module cycle',
             {'platform/pc/video.cpp': '#include "platform/host/console.h"\n',
              'platform/host/terminal.cpp': '#include "platform/pc/clock.h"\n', 'platform/host/console.h': ''},
             'folder cycle: platform/host -> platform/pc -> platform/host'),
            ('doorlib includes door', {'doorlib/output.cpp': '#include "door/menu.h"\n', 'door/menu.h': ''},
             'upward include: doorlib/output.cpp includes door/menu.h'),
            ('farewell includes door', {'farewell/art.cpp': '#include "door/menu.h"\n', 'door/menu.h': ''},
             'upward include: farewell/art.cpp includes door/menu.h'),
            ('flaglist includes doorlib', {'flaglist/main.cpp': '#include "doorlib/output.h"\n'},
             'upward include: flaglist/main.cpp includes doorlib/output.h'),
            ('platform includes doorlib', {'platform/dos/program.cpp': '#include "doorlib/output.h"\n'},
             'upward include: platform/dos/program.cpp includes doorlib/output.h'),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                code, output = run({**SOUND, **change})
                self.assertEqual(code, 1, output)
                self.assertIn(expected, output)

    def test_skipped_folder_leaves_out_only_its_own_module_cycles(self):
        platform_cycle = {'platform/pc/a.cpp': '#include "platform/pc/b.h"\n',
                          'platform/pc/b.h': '#include "platform/pc/a.h"\n', 'platform/pc/a.h': ''}
        self.assertEqual(run({**SOUND, **platform_cycle}, '--skip-module-cycles', 'platform')[0], 0)
        doorlib_cycle = {'doorlib/input.cpp': '#include "doorlib/output.h"\n',
                         'doorlib/output.cpp': '#include "doorlib/input.h"\n', 'doorlib/input.h': ''}
        code, output = run({**SOUND, **platform_cycle, **doorlib_cycle}, '--skip-module-cycles', 'platform')
        self.assertEqual(code, 1)
        self.assertIn('doorlib/input', output)
        self.assertNotIn('platform/pc/a', output)


if __name__ == '__main__':
    unittest.main()
