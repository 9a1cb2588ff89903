#!/usr/bin/env python3
"""Runs AI trials with a build and compares their result files with a reference run.

  trial_compare.py run BUILD OUT [SEEDS...]   trials of BUILD/kestu-standalone into OUT/seedN
  trial_compare.py compare REF NEW [SEEDS...] the four result files of each seed, byte for
                                              byte, the wall-clock seconds aside

Seeds default to 1-20 and 1234. Trials run in parallel (KESTU_JOBS, default 4) at nice 10, and
play the README's games of the seeds, as the trial benchmarks do: their game folder is not
there, so the game's files, its palette too, come from the asset pack (a palette of other bytes
plays another game). Each run records its CPU seconds (user and system) in OUT/seedN/cpu.txt.
Exit 1 when a trial fails or a file differs.
"""
import concurrent.futures
import os
import re
import resource
import subprocess
import sys
import tempfile

import tool_options

USAGE = "usage: trial_compare.py run BUILD OUT [SEEDS...] | compare REF NEW [SEEDS...]\n" + \
    __doc__.strip()

FILES = ("results.json", "timeline.csv", "timeline.json", "map.json")
DEFAULT_SEEDS = list(range(1, 21)) + [1234]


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
    os.makedirs(out, exist_ok=True)
    failed = 0
    with tempfile.TemporaryDirectory() as scratch:
        game = os.path.join(scratch, "no-game")
        jobs = int(os.environ.get("KESTU_JOBS", "4"))
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            for seed, code, cpu in pool.map(lambda s: run_one(build, out, game, s), seeds):
                print("seed %d: exit %d, %.2f CPU s" % (seed, code, cpu))
                failed += code != 0
    return 1 if failed else 0


WALL = re.compile(rb'"wall_seconds": [0-9.eE+-]+')


def comparable(path):
    with open(path, "rb") as f:
        return WALL.sub(b'"wall_seconds": -', f.read())


def compare(ref, new, seeds):
    differ = 0
    for seed in seeds:
        for name in FILES:
            a = os.path.join(ref, "seed%d" % seed, name)
            b = os.path.join(new, "seed%d" % seed, name)
            try:
                same = comparable(a) == comparable(b)
            except OSError as e:
                print("seed %d: %s: %s" % (seed, name, e))
                same = False
            if not same:
                print("seed %d: %s differs" % (seed, name))
                differ += 1
    print("%d seeds, %d files compared, %d differ" % (len(seeds), len(seeds) * len(FILES), differ))
    return 1 if differ else 0


def main(argv):
    status = tool_options.answer("trial_compare.py", argv[1:], USAGE)
    if status is not None:
        return status
    if len(argv) < 4 or argv[1] not in ("run", "compare"):
        print(USAGE, file=sys.stderr)
        return 2
    seeds = [int(s) for s in argv[4:]] or DEFAULT_SEEDS
    if argv[1] == "run":
        return run(argv[2], argv[3], seeds)
    return compare(argv[2], argv[3], seeds)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
