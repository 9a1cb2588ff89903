#!/usr/bin/env python3
"""The tests take none of the shell's KESTU_ settings (tests/CMakeLists.txt unsets them in
ctest's environment before any test starts): a player who keeps the game's settings exported
runs the suite as one who keeps none.

    python3 tests/e2e/shell_settings_test.py --build BUILD_DIR --ctest CTEST
    python3 tests/e2e/shell_settings_test.py --probe --table SETTINGS_TABLE [--own NAME=VALUE ...]

With --build, ctest runs the probe and a few tests that a player's settings used to change
(the game folder's search order, the host's pointer, the files sound driver, the frames of the
HD renderer, a wide window's sides, the classic map layout, a saved game's run) in
BUILD_DIR/tests, with settings of README.md's table exported at ordinary values and one knob of
the project's tests (KESTU_KEEP_SHOTS) beside them: each passes.

With --probe it is the test shell_settings_probe: its environment holds no KESTU_ variable but
the knobs of the project's scripts and tests (the rows of kind tool in SETTINGS_TABLE) and the
ones that its ctest properties set, each --own NAME=VALUE with its value. The line
"shell_settings_probe: NAME ..." names the KESTU_ variables it has.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

# A player's settings, each at a value that README.md's table of settings gives (folders are
# made in a scratch folder): the window, the renderer, the sound, the game folder and the rest.
PLAYER = {
    "KESTU_HD": "2",
    "KESTU_HD_SMOOTH": "1",
    "KESTU_SIDES": "black",
    "KESTU_OPENING": "0",
    "KESTU_POINTER": "drawn",
    "KESTU_RESIZABLE": "1",
    "KESTU_WINDOW": "1280x800",
    "KESTU_MUSIC": "none",
    "KESTU_VIDEO": "0",
    "KESTU_SEED": "7",
    "KESTU_FIXES": "all",
    "KESTU_CLASSIC": "1",
    "KESTU_TEXT_CACHE": "1",
    "KESTU_NO_AUDIO": "1",
}
PLAYER_FOLDERS = ("KESTU_GAME", "KESTU_SHOTS", "KESTU_CUSTOM")
# What the probe's ctest properties set (tests/CMakeLists.txt): a setting the player has too,
# at another value.
PROBE_OWN = {"KESTU_SEED": "11"}
# The tests that ctest runs with the player's settings; each failed with them before they were
# kept out. Every one is a case of its own, so the count is checked too.
TESTS = (
    "shell_settings_probe",
    "StartupGameFolder.CandidatesInOrder",
    "PointerHostDraws.AWindowSizedPointerIsTheHosts",
    "FilesDriverRun.InstallWritesTheStubAndBindsTheDriver",
    "Trace.UnderTheHdRendererFramesAreWhatItShows",
    "DosProgramE2E.GradientInAWideWindowHasFilledSides",
    "HdE2E.FramesNobodyReadsAreNotComposedAndShotsStayTheSame",
    "MapScreenE2E.ClassicLayoutMenusZoomStackMoveAndPresses",
    "SavedGameE2E.AFixtureWorldLoadsFromTheOpeningMenuOntoTheMapScreen",
)
HANG_SECONDS = 1200

ARGS = None


def tool_knobs(table):
    """The names of the rows of kind tool in the settings table."""
    with open(table, encoding="utf-8") as f:
        return set(re.findall(r'"(KESTU_[A-Z0-9_]+)", kind::tool', f.read()))


def probe():
    knobs = tool_knobs(ARGS.table)
    own = dict(o.split("=", 1) for o in ARGS.own)
    names = sorted(n for n in os.environ if n.startswith("KESTU_"))
    print("shell_settings_probe: " + " ".join(names))
    faults = ["%s=%s comes from outside the test" % (n, os.environ[n])
              for n in names if n not in knobs and n not in own]
    faults += ["%s is %r, not its own %r" % (n, os.environ.get(n), v)
               for n, v in sorted(own.items()) if os.environ.get(n) != v]
    for f in faults:
        print("shell_settings_probe: " + f, file=sys.stderr)
    return 1 if faults else 0


class ShellSettings(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="kestu-shell-settings-")

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def test_exported_settings_leave_the_tests_as_they_are(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith("KESTU_")}
        env.update(PLAYER)
        for name in PLAYER_FOLDERS:
            folder = os.path.join(self.scratch, name.lower())
            os.mkdir(folder)
            env[name] = folder
        kept = os.path.join(self.scratch, "kept")
        os.mkdir(kept)
        env["KESTU_KEEP_SHOTS"] = kept
        pattern = "^(" + "|".join(re.escape(t) for t in TESTS) + ")$"
        r = subprocess.run([ARGS.ctest, "--test-dir", os.path.join(ARGS.build, "tests"),
                            "-R", pattern, "--no-tests=error", "-V", "--timeout", "300"],
                           env=env, capture_output=True, text=True, timeout=HANG_SECONDS,
                           stdin=subprocess.DEVNULL)
        out = r.stdout + r.stderr
        self.assertEqual(r.returncode, 0, out)
        self.assertRegex(out, r"100%% tests passed, 0 tests failed out of %d\n" % len(TESTS))
        # The probe saw its own setting and the knob, and nothing of the player's.
        seen = re.search(r"^\d+: shell_settings_probe: (.*)$", out, re.M)
        self.assertIsNotNone(seen, out)
        self.assertEqual(seen.group(1).split(), sorted(["KESTU_KEEP_SHOTS", *PROBE_OWN]))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build")
    parser.add_argument("--ctest")
    parser.add_argument("--probe", action="store_true")
    parser.add_argument("--table")
    parser.add_argument("--own", action="append", default=[])
    ARGS, rest = parser.parse_known_args()
    if ARGS.probe:
        sys.exit(probe())
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
