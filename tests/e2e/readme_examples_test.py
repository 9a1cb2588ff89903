#!/usr/bin/env python3
"""The README's examples of a headless run and of an AI trial run as written, one after the
other in one shell, each starting and ending in the clone's folder.

    python3 tests/e2e/readme_examples_test.py --build BUILD_DIR

The examples are the code blocks that follow the README's marker lines
("<!-- README example: ... -->"), taken in the README's order: the headless example's two
blocks (the script, the run) and the AI trial's. A marker that is gone, or one that no code
block follows, fails the test, as does a change that breaks the examples.

The blocks run unchanged in one bash, with the clone's folder as its working folder; after
each, the shell's status and working folder are taken. Two things differ from a user's
terminal, both in the environment, never in the examples' text:
- the clone is a scratch folder whose "build" is a link to BUILD_DIR (so that "./build/..."
  and "$PWD/build/..." are the build's programs), and TMPDIR is a scratch folder of the test's
  own, so that the examples' "mktemp -d" folders are made, and removed, there;
- no KESTU_ or SDL_ variable of the test's own environment is passed on, but SDL_AUDIODRIVER
  names SDL's disk driver, which writes what a sound device would play into the file that
  SDL_DISKAUDIOFILE names: the AI trial, which plays no sound, must open no sound device and
  so make no such file (a check run that wants sound shows that the file comes when one is
  opened).

What is checked: every block ends with status 0 in the clone's folder; the headless run's shots
are in its scratch folder; the trial's four files are in its folder, and the trial's last line
names that folder; no sound device was opened by the trial.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
README = os.path.join(ROOT, "README.md")
MARKER = re.compile(r"^<!-- README example: (.+?)( \(.*\))? -->$")
# The examples that the test runs, in the README's order.
EXAMPLES = ["headless, the script", "headless, the run", "AI trial"]
TRIAL_FILES = ["map.json", "results.json", "timeline.csv", "timeline.json"]
# What the examples take at most (the trial is a short one); only a fault's hang waits so long.
HANG_SECONDS = 600

BUILD = None


def examples(text):
    """{name: the code block after its marker, without its indent}, in the README's order."""
    found = {}
    lines = text.splitlines()
    for i, line in enumerate(lines):
        m = MARKER.match(line)
        if not m:
            continue
        j = i + 1
        while j < len(lines) and lines[j].strip() == "":
            j += 1
        block = []
        while j < len(lines) and (lines[j].startswith("    ") or lines[j].strip() == ""):
            block.append(lines[j][4:])
            j += 1
        while block and block[-1].strip() == "":
            block.pop()
        found[m.group(1)] = "\n".join(block)
    return found


class ReadmeExamples(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kestu-readme-")
        self.clone = os.path.join(self.root, "clone")
        self.scratch = os.path.join(self.root, "tmp")
        os.makedirs(self.clone)
        os.makedirs(self.scratch)
        os.symlink(os.path.abspath(BUILD), os.path.join(self.clone, "build"))
        self.sound = os.path.join(self.root, "sound-device.raw")

    def tearDown(self):
        shutil.rmtree(self.root)

    def environment(self):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("KESTU_") and not k.startswith("SDL_")}
        env.update(TMPDIR=self.scratch, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=self.sound,
                   SDL_DISKAUDIODELAY="0")
        return env

    def test_the_examples_run_as_written_one_after_the_other(self):
        with open(README, encoding="utf-8") as f:
            found = examples(f.read())
        self.assertEqual([name for name in found if name in EXAMPLES], EXAMPLES,
                         "the README's examples, by their markers")
        for name in EXAMPLES:
            self.assertTrue(found[name].strip(), "no code block follows the marker " + name)

        states = os.path.join(self.root, "states.txt")
        script = ['cd "$1"']
        for name in EXAMPLES:
            script.append(found[name])
            script.append('printf "%%s\\t%%s\\n" "$?" "$PWD" >> \'%s\'' % states)
        r = subprocess.run(["bash", "-c", "\n".join(script), "bash", self.clone],
                           env=self.environment(), capture_output=True, text=True,
                           timeout=HANG_SECONDS)
        with open(states) as f:
            ends = [line.split("\t") for line in f.read().splitlines()]
        clone = os.path.realpath(self.clone)
        self.assertEqual(len(ends), len(EXAMPLES), r.stderr)
        for name, (status, folder) in zip(EXAMPLES, ends):
            with self.subTest(example=name):
                self.assertEqual(status, "0", r.stderr)
                self.assertEqual(os.path.realpath(folder), clone, "the shell's folder after it")

        # The scratch folders that the examples made with mktemp.
        made = [os.path.join(self.scratch, n) for n in os.listdir(self.scratch)]
        headless = [d for d in made if os.path.exists(os.path.join(d, "run.txt"))]
        trial = [d for d in made if os.path.exists(os.path.join(d, "results.json"))]
        self.assertEqual(len(headless), 1, made)
        self.assertEqual(len(trial), 1, made)
        for shot in ("menu.bmp", "difficulty.bmp"):
            self.assertTrue(os.path.isfile(os.path.join(headless[0], "shots", shot)), shot)
        self.assertEqual(sorted(os.listdir(trial[0])), TRIAL_FILES)
        closing = [l for l in r.stderr.splitlines() if l.startswith("trial: ") and " at turn " in l]
        self.assertEqual(len(closing), 1, r.stderr)
        self.assertTrue(closing[0].endswith("; its files are in " + trial[0] +
                                            ", the folder that KESTU_AI_OUT names"), closing[0])
        self.assertFalse(os.path.exists(self.sound), "the trial opened a sound device")

        # The check of the check: a run that wants sound, in the same environment, opens the
        # disk driver's device, whose file then comes.
        game = os.path.join(self.root, "game")
        check = subprocess.run(
            [os.path.join(self.clone, "build", "kestu-standalone"), game, "KESTU_VCLOCK=1",
             "KESTU_OPENING=0", "KESTU_SCRIPT=" + os.path.join(headless[0], "run.txt"),
             "KESTU_SCRIPT_QUIT=1", "KESTU_SHOTS=" + os.path.join(headless[0], "shots")],
            env=dict(self.environment(), SDL_VIDEODRIVER="dummy"), capture_output=True,
            text=True, timeout=HANG_SECONDS)
        self.assertEqual(check.returncode, 0, check.stderr)
        self.assertTrue(os.path.exists(self.sound), "SDL's disk driver made no file")


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="the build folder")
    args, rest = parser.parse_known_args()
    BUILD = args.build
    unittest.main(argv=sys.argv[:1] + rest)
