#!/usr/bin/env python3
"""tools/trial_compare.py on a partial or mistyped run, with a stand-in for kestu-standalone
that writes the four result files of its seed: a file that one run lacks is named in one line
and counted as missing, never as compared; a seed that is not a whole number, a build folder
without the program and a folder to compare that is not there are each refused in one line
with status 2, before any trial runs. (tests/e2e/trial_compare_test.py runs the real program.)
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                    "trial_compare.py")
FILES = ("results.json", "timeline.csv", "timeline.json", "map.json")

# Takes its settings from its arguments, as the program does, and writes its seed into each
# file and into the log.
STANDIN = """#!/bin/sh
for a in "$@"; do case "$a" in KESTU_*=*) export "$a";; esac; done
echo "$KESTU_SEED" >> "$TOOL_LOG"
for f in results.json timeline.csv timeline.json map.json; do
    echo "seed $KESTU_SEED" > "$KESTU_AI_OUT/$f"
done
"""


class TrialCompareTool(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kestu-trialcompare-tool-")
        self.addCleanup(shutil.rmtree, self.root)
        self.build = os.path.join(self.root, "build")
        os.makedirs(self.build)
        self.program = os.path.join(self.build, "kestu-standalone")
        with open(self.program, "w") as f:
            f.write(STANDIN)
        os.chmod(self.program, stat.S_IRWXU)
        self.log = os.path.join(self.root, "log.txt")

    def tool(self, *args):
        env = dict(os.environ, TOOL_LOG=self.log, KESTU_JOBS="2")
        r = subprocess.run([sys.executable, TOOL] + list(args), env=env, cwd=self.root,
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        return r.returncode, r.stdout, r.stderr

    def trials_run(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().split()

    def run_seeds(self, out, *seeds):
        status, _, err = self.tool("run", self.build, out, *[str(s) for s in seeds])
        self.assertEqual(status, 0, err)

    def test_a_file_that_one_run_lacks_is_one_line_and_counted_as_missing(self):
        ref = os.path.join(self.root, "ref")
        new = os.path.join(self.root, "new")
        self.run_seeds(ref, 1, 2)
        self.run_seeds(new, 1)
        with open(os.path.join(new, "seed1", "map.json"), "w") as f:
            f.write("another map\n")
        # (seeds named, the summary, the seeds whose every file is missing)
        cases = [
            ((), "21 seeds, 4 files compared, 1 differ, 80 missing", list(range(2, 21)) + [1234]),
            (("1", "2"), "2 seeds, 4 files compared, 1 differ, 4 missing", [2]),
            (("1",), "1 seeds, 4 files compared, 1 differ, 0 missing", []),
        ]
        for seeds, summary, lacking in cases:
            with self.subTest(seeds=seeds):
                status, out, err = self.tool("compare", ref, new, *seeds)
                self.assertEqual(status, 1)
                self.assertEqual(err, "")
                lines = out.splitlines()
                self.assertEqual(lines[-1], summary)
                expected = ["seed 1: map.json differs"]
                for seed in lacking:
                    # Seed 2 is in the reference only; the others are in neither.
                    where = new if seed == 2 else ref
                    expected += ["seed %d: %s: missing, %s cannot be read: No such file or "
                                 "directory" % (seed, name, os.path.join(where, "seed%d" % seed,
                                                                         name))
                                 for name in FILES]
                self.assertEqual(sorted(lines[:-1]), sorted(expected))
        os.remove(os.path.join(new, "seed1", "map.json"))
        shutil.copy(os.path.join(ref, "seed1", "map.json"), os.path.join(new, "seed1"))
        status, out, _ = self.tool("compare", ref, new, "1")
        self.assertEqual((status, out), (0, "1 seeds, 4 files compared, 0 differ, 0 missing\n"))

    def test_bad_arguments_are_one_line_with_status_2_before_any_trial(self):
        ref = os.path.join(self.root, "ref")
        self.run_seeds(ref, 1)
        os.remove(self.log)
        out = os.path.join(self.root, "out")
        not_runnable = os.path.join(self.root, "not_runnable")
        os.makedirs(not_runnable)
        with open(os.path.join(not_runnable, "kestu-standalone"), "w") as f:
            f.write(STANDIN)
        os.makedirs(os.path.join(self.root, "folder", "kestu-standalone"))
        program = "kestu-standalone, the program of the build folder"
        cases = [
            (("run", self.build, out, "x"), "'x' is not a seed"),
            (("run", self.build, out, "1", "7x"), "'7x' is not a seed"),
            (("run", self.build, out, "1.5"), "'1.5' is not a seed"),
            (("run", self.build, out, "2147483648"), "'2147483648' is not a seed"),
            (("compare", ref, ref, "x"), "'x' is not a seed"),
            (("compare", ref, ref, ""), "'' is not a seed"),
            (("run", "nobuild", out, "1"),
             "cannot run nobuild/%s nobuild: No such file or directory" % program),
            (("run", not_runnable, out),
             "cannot run %s/%s %s: Permission denied" % (not_runnable, program, not_runnable)),
            (("run", "folder", out), "cannot run folder/%s folder: Is a directory" % program),
            (("compare", ref, "nonew"), "cannot compare with nonew: No such file or directory"),
            (("compare", "noref", ref, "1"),
             "cannot compare with noref: No such file or directory"),
        ]
        for args, says in cases:
            with self.subTest(args=args):
                status, stdout, err = self.tool(*args)
                self.assertEqual(status, 2)
                self.assertEqual(stdout, "")
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertTrue(err.startswith("trial_compare.py: " + says), err)
                self.assertEqual(self.trials_run(), [])
                self.assertFalse(os.path.exists(out))

    def test_a_failed_trial_names_the_file_that_says_why(self):
        with open(self.program, "a") as f:
            f.write("exit 3\n")
        out = os.path.join(self.root, "out")
        status, stdout, _ = self.tool("run", self.build, out, "7", "-3")
        self.assertEqual(status, 1)
        self.assertEqual(sorted(self.trials_run()), ["-3", "7"])
        for seed in (7, -3):
            self.assertRegex(stdout, r"seed %d: exit 3, [0-9.]+ CPU s \(%s says why\)\n" %
                             (seed, os.path.join(out, "seed%d" % seed, "stderr.txt")))


if __name__ == "__main__":
    unittest.main()
