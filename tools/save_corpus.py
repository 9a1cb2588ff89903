#!/usr/bin/env python3
"""Makes a corpus of saved games that kestu-standalone writes itself.

Plays headless games under the virtual clock and keeps a copy of every saved game and autosave
as the program writes it (each closed or renamed COLONYnn.SAV of the game folder, watched with
inotify), named RUN/NNNN_COLONYnn.SAV in the output folder:

- demonstrations (switch D) of the given seeds, each for the given virtual seconds: every round
  autosaves and saves slot 5;
- idle players' games at each difficulty: a new game from the opening menu whose player only
  ends turns (plain boxes closed with F12, questions answered with their first choice), for at
  most the given rounds: an idle player without a colony loses in 1600, and that end of the game,
  recorded in the hall of honour, may come before the script's.

    python3 tools/save_corpus.py --exe build/kestu-standalone --out corpus \
        --demo 12:4000 --demo 3:4000 --idle 0:120 --idle 4:120

Each run's game folder, script and output stay under OUT/RUN/work for a look. The exit status is
0 when every run ended by its script, or an idle one by the idle player's loss; the corpus is then checked by the save_corpus test
(tests/e2e/save_corpus_e2e_test.cpp, KESTU_SAVE_CORPUS=OUT).
"""

import ctypes
import os
import re
import select
import shutil
import struct
import subprocess
import sys
import threading
import time

import tool_options

IN_CLOSE_WRITE = 0x008
IN_MOVED_TO = 0x080


class watcher:
    """Copies every COLONYnn.SAV that is written into `folder` to `keep`, in order."""

    def __init__(self, folder, keep):
        self.libc = ctypes.CDLL("libc.so.6", use_errno=True)
        self.fd = self.libc.inotify_init()
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init")
        if self.libc.inotify_add_watch(self.fd, folder.encode(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "inotify_add_watch " + folder)
        self.folder, self.keep, self.count, self.last = folder, keep, 0, {}
        self.stop = False
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def take(self, name):
        upper = name.upper()
        if not (upper.startswith("COLONY") and upper.endswith(".SAV")):
            return
        try:
            with open(os.path.join(self.folder, name), "rb") as f:
                data = f.read()
        except OSError:
            return
        if self.last.get(upper) == data:
            return
        self.last[upper] = data
        self.count += 1
        with open(os.path.join(self.keep, "%04d_%s" % (self.count, upper)), "wb") as f:
            f.write(data)

    def run(self):
        while True:
            # Once the program has ended (stop), every event it made is queued: an empty queue
            # seen after that is the end, however far behind the program this thread ran.
            ended = self.stop
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if not ready:
                if ended:
                    return
                continue
            try:
                buffer = os.read(self.fd, 65536)
            except OSError:
                return
            at = 0
            while at + 16 <= len(buffer):
                _, mask, _, length = struct.unpack_from("iIII", buffer, at)
                name = buffer[at + 16 : at + 16 + length].split(b"\0")[0].decode(errors="replace")
                at += 16 + length
                if mask & (IN_CLOSE_WRITE | IN_MOVED_TO):
                    self.take(name)

    def close(self):
        """After the program's end: takes what is still queued, then stops."""
        self.stop = True
        self.thread.join()
        os.close(self.fd)


def new_game_script(difficulty, rounds):
    """A new game at `difficulty` whose player only ends turns, for `rounds` rounds."""
    lines = ["wait 2", "key Return", "wait 2"]  # "New game, random world"
    lines += ["key Down", "wait 0.2"] * difficulty
    lines += ["key Return", "wait 2"]
    # The power, the leader's name, the power's two pages, the audience, the voyage, the hint.
    lines += ["key Return", "wait 2"] * 7
    lines += ["wait 5"]
    one_round = ["key F12", "wait 1", "key F12", "wait 1", "key Return", "wait 1"]
    one_round += ["key space", "wait 1"] * 4
    for _ in range(rounds):
        lines += one_round
    return "\n".join(lines) + "\n"


def lost_by_the_idle_player(err):
    """True when the run's lines say that the game ended itself with the idle player's loss before
    the script's end, and nothing else went wrong: the place recorded in the hall of honour, and
    the runner's only lines the lines left and its closing line, for the same count."""
    lines = err.decode(errors="replace").splitlines()
    script = [line for line in lines if line.startswith("script: ")]
    if len(script) != 2 or not any("is recorded as place" in line for line in lines):
        return False
    left = re.search(r": the program ended with (\d+) lines? not carried out, from line \d+ on$",
                     script[0])
    closing = re.search(r": (\d+) lines? refused or not carried out; status 1$", script[1])
    return bool(left and closing and left.group(1) == closing.group(1))


def play(exe, out, name, settings, script, idle=False):
    work = os.path.join(out, name, "work")
    game = os.path.join(work, "game")
    keep = os.path.join(out, name)
    shutil.rmtree(keep, ignore_errors=True)
    os.makedirs(game)
    script_file = os.path.join(work, "run.txt")
    with open(script_file, "w") as f:
        f.write(script)
    env = {k: v for k, v in os.environ.items() if not k.startswith("KESTU_")}
    env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", KESTU_NO_AUDIO="1",
               KESTU_VCLOCK="1", KESTU_OPENING="0", KESTU_GAME=game, KESTU_SCRIPT=script_file,
               KESTU_SCRIPT_QUIT="1")
    env.update(settings)
    w = watcher(game, keep)
    started = time.time()
    with open(os.path.join(work, "stderr.txt"), "wb") as err:
        status = subprocess.call([os.path.abspath(exe)], cwd=work, env=env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err)
    w.close()
    # The program's status, and the run's: an idle game that the player's loss ended before the
    # script's end ended as it should.
    result, how = status, ""
    if idle and status == 1:
        with open(os.path.join(work, "stderr.txt"), "rb") as err:
            if lost_by_the_idle_player(err.read()):
                result, how = 0, " (the idle player lost in 1600, before the script's end)"
    print("%s: status %d%s, %d saves, %.0f s" % (name, status, how, w.count,
                                                 time.time() - started), flush=True)
    return result


def main():
    p = tool_options.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--exe", required=True, help="the program, kestu-standalone")
    p.add_argument("--out", required=True, help="the corpus folder")
    p.add_argument("--demo", action="append", default=[], metavar="SEED:SECONDS",
                   help="a demonstration of the seed for so many virtual seconds")
    p.add_argument("--idle", action="append", default=[], metavar="DIFFICULTY:ROUNDS[:SEED]",
                   help="an idle player's game at the difficulty for so many rounds")
    a = p.parse_args()
    os.makedirs(a.out, exist_ok=True)
    failed = 0
    for d in a.demo:
        seed, seconds = d.split(":")
        failed += play(a.exe, a.out, "demo-%s" % seed,
                       {"KESTU_COMMAND_LINE": "/D", "KESTU_SEED": seed},
                       "wait %s\n" % seconds) != 0
    for d in a.idle:
        parts = d.split(":")
        difficulty, rounds = int(parts[0]), int(parts[1])
        seed = parts[2] if len(parts) > 2 else str(difficulty + 1)
        failed += play(a.exe, a.out, "idle-%d-%s" % (difficulty, seed), {"KESTU_SEED": seed},
                       new_game_script(difficulty, rounds), idle=True) != 0
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
