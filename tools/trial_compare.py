#!/usr/bin/env python3
"""Runs AI trials with a build and compares their result files with a reference run.

  trial_compare.py run BUILD OUT [SEEDS...]   trials of BUILD/kestu-standalone into OUT/seedN
  trial_compare.py compare REF NEW [SEEDS...] the four result files of each seed, byte for
                                              byte, the wall-clock seconds aside

Seeds default to 1-20 and 1234; a seed is a whole number, as KESTU_SEED takes it. Trials run in
parallel (KESTU_JOBS, default 4) at nice 10, and play the README's games of the seeds, as the
trial benchmarks do: their game folder is not there, so the game's files, its palette too, come
from the asset pack (a palette of other bytes plays another game). Each run records its CPU
seconds (user and system) in OUT/seedN/cpu.txt and its standard error stream in
OUT/seedN/stderr.txt. A file that one of the two runs lacks (a run of only some seeds) is named
in one line and counted as missing, not as compared.
Exit 0 when every trial ended and every file compared is the same; 1 when a trial fails, a file
differs or is missing; 2 for bad arguments (a seed that is not a whole number, a build folder
without kestu-standalone, a folder to compare that is not there), said in one line.
"""
import concurrent.futures
import errno
import os
import re
import subprocess
import sys
import tempfile

import tool_options

USAGE = "usage: trial_compare.py run BUILD OUT [SEEDS...] | compare REF NEW [SEEDS...]\n" + \
    __doc__.strip()

FILES = ("results.json", "timeline.csv", "timeline.json", "map.json")
DEFAULT_SEEDS = list(range(1, 21)) + [1234]
NAME = "trial_compare.py"
# KESTU_SEED's range.
SEED_RANGE = (-2147483648, 2147483647)


def fail(line):
    """The one line of a bad argument; the status 2."""
    print("%s: %s" % (NAME, line), file=sys.stderr)
    return 2


def parse_seeds(words):
    """The seeds named (the default when none), or the first word that is no seed."""
    seeds = []
    for word in words:
        try:
            seed = int(word, 10)
        except ValueError:
            return None, word
        if not SEED_RANGE[0] <= seed <= SEED_RANGE[1]:
            return None, word
        seeds.append(seed)
    return seeds or DEFAULT_SEEDS, None


def program_fault(program):
    """Why the program cannot be run, None when it can."""
    try:
        os.stat(program)
    except OSError as e:
        return e.strerror
    if os.path.isdir(program):
        return os.strerror(errno.EISDIR)
    if not os.access(program, os.X_OK):
        return os.strerror(errno.EACCES)
    return None


def run_one(build, out, game, seed):
    folder = os.path.join(out, "seed%d" % seed)
    os.makedirs(folder, exist_ok=True)
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", KESTU_NO_AUDIO="1")
    program = os.path.join(build, "kestu-standalone")
    command = ["nice", "-n", "10", program, game, "KESTU_AI_TRIAL=1",
               "KESTU_SEED=%d" % seed, "KESTU_AI_OUT=" + folder]
    with open(os.path.join(folder, "stderr.txt"), "wb") as err:
        process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=err)
        _, status, usage = os.wait4(process.pid, 0)
    cpu = usage.ru_utime + usage.ru_stime
    with open(os.path.join(folder, "cpu.txt"), "w") as f:
        f.write("%.2f\n" % cpu)
    return seed, os.waitstatus_to_exitcode(status), cpu


def run(build, out, seeds):
    program = os.path.join(build, "kestu-standalone")
    fault = program_fault(program)
    if fault:
        return fail("cannot run %s, the program of the build folder %s: %s (build it first)" %
                    (program, build, fault))
    try:
        os.makedirs(out, exist_ok=True)
    except OSError as e:
        return fail("cannot make the output folder %s: %s" % (out, e.strerror))
    failed = 0
    with tempfile.TemporaryDirectory() as scratch:
        game = os.path.join(scratch, "no-game")
        jobs = int(os.environ.get("KESTU_JOBS", "4"))
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            for seed, code, cpu in pool.map(lambda s: run_one(build, out, game, s), seeds):
                line = "seed %d: exit %d, %.2f CPU s" % (seed, code, cpu)
                if code != 0:
                    line += " (%s says why)" % os.path.join(out, "seed%d" % seed, "stderr.txt")
                print(line)
                failed += code != 0
    return 1 if failed else 0


WALL = re.compile(rb'"wall_seconds": [0-9.eE+-]+')


def comparable(path):
    with open(path, "rb") as f:
        return WALL.sub(b'"wall_seconds": -', f.read())


def compare(ref, new, seeds):
    for folder in (ref, new):
        if not os.path.isdir(folder):
            reason = os.strerror(errno.ENOTDIR if os.path.exists(folder) else errno.ENOENT)
            return fail("cannot compare with %s: %s" % (folder, reason))
    compared = differ = missing = 0
    for seed in seeds:
        for name in FILES:
            texts = []
            for folder in (ref, new):
                path = os.path.join(folder, "seed%d" % seed, name)
                try:
                    texts.append(comparable(path))
                except OSError as e:
                    print("seed %d: %s: missing, %s cannot be read: %s" %
                          (seed, name, path, e.strerror))
                    missing += 1
                    break
            if len(texts) < 2:
                continue
            compared += 1
            if texts[0] != texts[1]:
                print("seed %d: %s differs" % (seed, name))
                differ += 1
    print("%d seeds, %d files compared, %d differ, %d missing" %
          (len(seeds), compared, differ, missing))
    return 1 if differ or missing else 0


def main(argv):
    status = tool_options.answer(NAME, argv[1:], USAGE)
    if status is not None:
        return status
    if len(argv) < 4 or argv[1] not in ("run", "compare"):
        print(USAGE, file=sys.stderr)
        return 2
    seeds, bad = parse_seeds(argv[4:])
    if bad is not None:
        return fail("%r is not a seed: a whole number from %d to %d, as KESTU_SEED takes" %
                    (bad, SEED_RANGE[0], SEED_RANGE[1]))
    if argv[1] == "run":
        return run(argv[2], argv[3], seeds)
    return compare(argv[2], argv[3], seeds)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
