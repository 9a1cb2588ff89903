#!/usr/bin/env python3
"""tools/save_corpus.py's account of its runs, with a stand-in for kestu-standalone that writes
the lines and ends with the status each case gives: an idle game that the idle player's loss in
1600 ended before its script did ran as it should (status 0, said), and any other run cut short
or with a refused line fails the tool (status 1). (The save_corpus_sweep test runs the real
program.)
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                    "save_corpus.py")

HALL = "kestu: the place of Aldous Wrenfield (colonial rating 0%) is recorded as place 1 of the " \
       "hall of honour"
LEFT = "script: run.txt: the program ended with 612 lines not carried out, from line 528 on"
CLOSING = "script: run.txt: 612 lines refused or not carried out; status 1"


class SaveCorpusTool(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kestu-savecorpus-tool-")
        self.addCleanup(shutil.rmtree, self.root)
        self.program = os.path.join(self.root, "kestu-standalone")

    def run_tool(self, lines, status, kind):
        with open(self.program, "w") as f:
            f.write("#!/bin/sh\n")
            for line in lines:
                f.write("echo '%s' >&2\n" % line)
            f.write("exit %d\n" % status)
        os.chmod(self.program, stat.S_IRWXU)
        run = ["--idle", "0:3"] if kind == "idle" else ["--demo", "12:10"]
        return subprocess.run([sys.executable, TOOL, "--exe", self.program, "--out",
                               os.path.join(self.root, "out")] + run,
                              capture_output=True, text=True)

    def test_only_an_idle_game_ended_by_the_players_loss_passes_when_cut_short(self):
        cases = [
            ("the idle player's loss", [HALL, LEFT, CLOSING], 1, "idle", 0),
            ("a run that ended by its script", [HALL], 0, "idle", 0),
            ("a demonstration cut short", [HALL, LEFT, CLOSING], 1, "demo", 1),
            ("no place recorded", [LEFT, CLOSING], 1, "idle", 1),
            ("a refused line besides", [HALL, "script: run.txt:4: unknown command kye", LEFT,
                                        CLOSING.replace("612 lines", "613 lines")], 1, "idle", 1),
            ("counts that differ", [HALL, LEFT, CLOSING.replace("612", "611")], 1, "idle", 1),
            ("another status", [HALL, LEFT, CLOSING], 3, "idle", 1),
        ]
        for what, lines, status, kind, expected in cases:
            with self.subTest(what):
                r = self.run_tool(lines, status, kind)
                self.assertEqual(r.returncode, expected, r.stdout + r.stderr)
                said = "(the idle player lost in 1600, before the script's end)" in r.stdout
                self.assertEqual(said, what == "the idle player's loss", r.stdout)


if __name__ == "__main__":
    unittest.main()
