#!/usr/bin/env python3
"""tools/trial_compare.py plays the README's games: its run of a seed writes the files that a
trial run as the README shows writes for that seed.

    python3 tests/e2e/trial_compare_test.py --build BUILD_DIR

The README's way: kestu-standalone with no game folder named, from a folder that holds no
"game" folder, so that the game's files, its palette too, come from the asset pack. The tool's
way: `trial_compare.py run BUILD OUT SEED`. Then `trial_compare.py compare` of the two must find
no file that differs. The palette's bytes reach the game's course (docs/trials.md, "What a
trial's game depends on"): seed 20 with a palette of zeros in the game folder, which the tool
used before, parts from the README's game at turn 78 (TrialE2E.TheBenchmarksPlayTheREADMEsGame
sees it), so the trials stop at turn 80 (KESTU_AI_TURNS, which the tool passes on from its
environment). No KESTU_ or SDL_ variable of the test's own environment is passed on.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(ROOT, "tools", "trial_compare.py")
SEED = 20
TURNS = 80
# Only a fault's hang waits so long (each trial takes well under a second).
HANG_SECONDS = 300

BUILD = None


def environment():
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("KESTU_") and not k.startswith("SDL_")}
    env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", KESTU_AI_TURNS=str(TURNS))
    return env


class TrialCompareTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kestu-trialcompare-")
        self.addCleanup(shutil.rmtree, self.root)

    def tool(self, *args):
        r = subprocess.run([sys.executable, TOOL] + list(args), env=environment(),
                           stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           timeout=HANG_SECONDS)
        return r.returncode, r.stdout + r.stderr

    def readme_trial(self, out):
        """A trial of seed SEED as the README runs it."""
        os.makedirs(out)
        command = [os.path.join(os.path.abspath(BUILD), "kestu-standalone")]
        env = dict(environment(), KESTU_AI_TRIAL="1", KESTU_SEED=str(SEED), KESTU_AI_OUT=out)
        r = subprocess.run(command, cwd=self.root, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=HANG_SECONDS)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.root, "game")))

    def test_the_tools_run_is_the_readmes_trial(self):
        readme = os.path.join(self.root, "readme")
        self.readme_trial(os.path.join(readme, "seed%d" % SEED))
        tool = os.path.join(self.root, "tool")
        status, out = self.tool("run", BUILD, tool, str(SEED))
        self.assertEqual(status, 0, out)
        status, out = self.tool("compare", readme, tool, str(SEED))
        self.assertEqual(status, 0, out)
        self.assertIn("1 seeds, 4 files compared, 0 differ", out)


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="the build folder")
    args, rest = parser.parse_known_args()
    BUILD = args.build
    unittest.main(argv=sys.argv[:1] + rest)
