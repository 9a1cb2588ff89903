#!/usr/bin/env python3
"""Checks of tools/check_includes.py: an include from the platform into the game or the trial
host, from the library into the subsystems, or from crt into text or gfx is reported with its
line (glue headers by their module's folder), the includes the floors allow are not, and an
exception that matches no include is reported as stale."""

import os
import shutil
import sys
import tempfile
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
sys.path.insert(0, TOOLS)
import check_includes  # noqa: E402

# The toy tree: one header per floor, and a catalogue whose module "toy_map" lives in map.
HEADERS = {
    "platform/cpu/machine.h": "",
    "game/crt/crt_toy.h": "",
    "game/text/text_toy.h": "",
    "game/gfx/gfx_toy.h": "",
    "game/map/map_toy.h": "",
    "trial/trial_toy.h": "",
}
CATALOGUE = "toy_map  toy_map  0:0F00:0000  syn  far  -  w  caller  ax  standard\n"

# (file, included name, reported)
CASES = [
    ("platform/dos/a.cpp", "machine.h", False),
    ("platform/dos/a.cpp", "crt_toy.h", True),
    ("platform/dos/a.cpp", "map_toy.h", True),
    ("platform/dos/a.cpp", "trial_toy.h", True),
    ("platform/dos/a.cpp", "glue_toy_map.h", True),
    ("platform/dos/a.cpp", "SDL.h", False),
    ("game/crt/b.cpp", "machine.h", False),
    ("game/crt/b.cpp", "crt_toy.h", False),
    ("game/crt/b.cpp", "text_toy.h", True),
    ("game/crt/b.cpp", "gfx_toy.h", True),
    ("game/crt/b.cpp", "map_toy.h", True),
    ("game/text/c.cpp", "crt_toy.h", False),
    ("game/text/c.cpp", "gfx_toy.h", False),
    ("game/text/c.cpp", "glue_toy_map.h", True),
    ("game/gfx/d.h", "text_toy.h", False),
    ("game/gfx/d.h", "map_toy.h", True),
    ("game/gfx/d.h", "trial_toy.h", True),
    ("game/map/e.cpp", "gfx_toy.h", False),
    ("game/map/e.cpp", "trial_toy.h", False),
    ("game/map/e.cpp", "machine.h", False),
    ("trial/f.cpp", "map_toy.h", False),
    ("trial/f.cpp", "glue_toy_map.h", False),
]


class CheckIncludes(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.saved = list(check_includes.EXCEPTIONS)
        self.addCleanup(self.restore)
        for path, text in HEADERS.items():
            self.write(path, text)
        self.write("game/map/catalogue.txt", CATALOGUE)

    def restore(self):
        check_includes.EXCEPTIONS[:] = self.saved

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "a", encoding="utf-8") as f:
            f.write(text)

    def test_each_include_against_the_floors(self):
        check_includes.EXCEPTIONS[:] = []
        for path, name, reported in CASES:
            with self.subTest(path=path, name=name):
                self.write(path, "")
                with open(os.path.join(self.root, path), "w", encoding="utf-8") as f:
                    f.write(f'// A toy.\n#include "{name}"\n')
                lines = check_includes.check(self.root)
                line = [x for x in lines if f"src/{path}:2: " in x]
                self.assertEqual(bool(line), reported, lines)
                if reported:
                    self.assertIn(f'#include "{name}"', line[0])
                os.remove(os.path.join(self.root, path))

    def test_exceptions_hide_their_include_and_go_stale_without_it(self):
        self.write("game/gfx/g.cpp", '#include "map_toy.h"\n')
        check_includes.EXCEPTIONS[:] = [("game/gfx/g.cpp", "map_toy.h", "a toy reason")]
        self.assertEqual(check_includes.check(self.root), [])
        with open(os.path.join(self.root, "game/gfx/g.cpp"), "w", encoding="utf-8") as f:
            f.write('#include "gfx_toy.h"\n')
        lines = check_includes.check(self.root)
        self.assertEqual(len(lines), 1)
        self.assertIn("stale exception: src/game/gfx/g.cpp", lines[0])


if __name__ == "__main__":
    unittest.main()
