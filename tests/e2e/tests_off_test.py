#!/usr/bin/env python3
"""A build folder that had the tests, configured again with -DKESTU_TESTS=OFF, has none: ctest
lists none and runs none, not even a test program that the earlier configure had built and
that is no longer made again, and it says in one line how to turn the tests on.

    python3 tests/e2e/tests_off_test.py --build BUILD_DIR --cmake CMAKE --ctest CTEST

A scratch folder is configured (only configured, nothing is built) with the tests on, with the
compilers, libraries and fonts that BUILD_DIR's configure found; a stand-in for the built unit
test program, which lists one case and logs each run, is put where the build makes the real
one. ctest lists that case and the tests that need no build. Configured again with the tests
off, the folder lists none, ctest runs nothing and names -DKESTU_TESTS=ON, and the stand-in is
never started; the tests folder's own list is gone too.
"""

import argparse
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# What the scratch configure takes from the build folder's cache, where it has them: what that
# configure found or was told (README.md, "Other systems").
CARRIED = ("CMAKE_C_COMPILER", "CMAKE_CXX_COMPILER", "LODEPNG_LIBRARY", "LODEPNG_INCLUDE_DIR",
           "STB_INCLUDE_DIR", "KESTU_FONT_DIR", "KESTU_FONT_SANS", "KESTU_FONT_SERIF",
           "NASM_EXECUTABLE")
# A configure of the whole project takes seconds; only a hang waits so long.
HANG_SECONDS = 600

ARGS = None


def carried_settings(build):
    """-DNAME=VALUE of each CARRIED entry of the build folder's cache."""
    settings = []
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"([A-Za-z_]+):[A-Z]+=(.*)$", line.rstrip("\n"))
            if m and m.group(1) in CARRIED and m.group(2):
                settings.append("-D%s=%s" % (m.group(1), m.group(2)))
    return settings


class TestsOff(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="kestu-tests-off-")
        self.folder = os.path.join(self.scratch, "build")
        self.log = os.path.join(self.scratch, "runs.txt")

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def run_tool(self, args):
        return subprocess.run(args, capture_output=True, text=True, timeout=HANG_SECONDS,
                              stdin=subprocess.DEVNULL)

    def configure(self, tests):
        r = self.run_tool([ARGS.cmake, "-S", SOURCE, "-B", self.folder,
                           "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DKESTU_TESTS=" + tests] +
                          carried_settings(ARGS.build))
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def listed(self, folder):
        """ctest -N's test names in folder, and its standard error."""
        r = self.run_tool([ARGS.ctest, "--test-dir", folder, "-N"])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        names = re.findall(r"^\s*Test\s+#\d+: (\S+)$", r.stdout, re.M)
        total = re.search(r"^Total Tests: (\d+)$", r.stdout, re.M)
        self.assertIsNotNone(total, r.stdout)
        self.assertEqual(int(total.group(1)), len(names), r.stdout)
        return names, r.stderr

    def runs(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()

    def test_a_folder_that_had_tests_has_none_with_them_off(self):
        self.configure("ON")
        # The unit test program as an earlier build left it: it lists one case, and logs
        # every start.
        program = os.path.join(self.folder, "tests", "kestu_unit_tests")
        with open(program, "w") as f:
            f.write('#!/bin/sh\necho "$*" >> "%s"\n'
                    'if [ "$1" = --gtest_list_tests ]; then printf "Stale.\\n  Case\\n"; fi\n'
                    % self.log)
        os.chmod(program, os.stat(program).st_mode | stat.S_IXUSR)
        names, _ = self.listed(self.folder)
        self.assertIn("Stale.Case", names)
        self.assertIn("doc_paths", names)

        self.configure("OFF")
        if os.path.exists(self.log):
            os.remove(self.log)
        turn_on = "-B %s -DKESTU_TESTS=ON turns them on" % self.folder
        names, err = self.listed(self.folder)
        self.assertEqual(names, [])
        self.assertIn("the tests are off in this build folder (KESTU_TESTS=OFF)", err)
        self.assertIn(turn_on, err)
        self.assertEqual(len(err.splitlines()), 1, err)

        r = self.run_tool([ARGS.ctest, "--test-dir", self.folder])
        self.assertIn("No tests were found", r.stdout + r.stderr)
        # The README gives both statuses: ctest's own 0, and --no-tests=error's failure.
        self.assertEqual(r.returncode, 0)
        strict = self.run_tool([ARGS.ctest, "--test-dir", self.folder, "--no-tests=error"])
        self.assertEqual(strict.returncode, 8, strict.stdout + strict.stderr)
        self.assertNotIn("Stale", r.stdout + r.stderr)
        self.assertIn(turn_on, r.stderr)
        self.assertEqual(self.runs(), [], "the stale test program was started")
        # The tests folder's own list, which named the program, is gone.
        self.assertEqual(self.listed(os.path.join(self.folder, "tests"))[0], [])
        self.assertEqual(self.runs(), [], "the stale test program was started")

        # On again, the folder has its tests back.
        self.configure("ON")
        names, err = self.listed(self.folder)
        self.assertIn("Stale.Case", names)
        self.assertNotIn("tests are off", err)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="the build folder whose cache to follow")
    parser.add_argument("--cmake", required=True, help="the cmake program")
    parser.add_argument("--ctest", required=True, help="the ctest program")
    ARGS, rest = parser.parse_known_args()
    ARGS.build = os.path.abspath(ARGS.build)
    unittest.main(argv=sys.argv[:1] + rest)
