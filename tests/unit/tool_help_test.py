#!/usr/bin/env python3
"""Every command of tools/ (each tools/*.py and tools/*.sh), the programs of tools/*.cpp and the
benchmarks (tests/bench/*.cpp) answer -h and --help at once: the usage, naming the command, on
the standard output, nothing on the standard error stream, status 0; and refuse an unknown
option (--bogus) with status 2 and one line on the standard error stream that names it and
nothing else (no usage around it). The argparse commands that need arguments refuse their lack,
or a bad value, in one such line too, and so do the programs of tools/*.cpp a wrong number of
arguments, with their usage's first line; a fault of a file or an argument is one line
under the program's own name with the host's reason. None of it does anything else: run in an empty folder,
from a copy of tools/ with stand-ins for cmake, ctest, nproc, clang, the package tools
(dpkg-query, apt-get, sudo) and the game program, no file or folder is made anywhere under the
scratch root and no stand-in is called. What CI passes to
tools/install-deps.sh and tools/fuzz.sh still runs.

The list of commands is the folder's own, so a new tool that does not answer fails here. The
built programs' paths come from the build as arguments NAME=PATH, NAME the source's stem.

usage: tool_help_test.py [NAME=PATH ...] [unittest arguments]
"""

import glob
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TOOLS = os.path.join(SOURCE, "tools")

# Programs the build makes from sources of tools/ and tests/bench/ (the stem names the source).
PROGRAM_SOURCES = sorted(glob.glob(os.path.join(TOOLS, "*.cpp")) +
                         glob.glob(os.path.join(SOURCE, "tests", "bench", "*.cpp")))
# Their built paths, given on the command line (tests/CMakeLists.txt).
PROGRAMS = {}

# Each stand-in writes one line to the log: its name and its arguments.
LOGGING = '#!/bin/sh\necho "$(basename "$0") $*" >> "$TOOL_LOG"\n'
STANDINS = ["bin/cmake", "bin/ctest", "bin/nproc", "bin/clang", "bin/clang++", "bin/dpkg-query",
            "bin/apt-get", "bin/sudo", "build/kestu-standalone"]

# The commands whose refusal of an option is followed by their usage: play.sh answers as
# kestu-standalone, which it starts, does.
USAGE_AFTER_THE_LINE = {"play.sh"}

# A command that answers ends at once; one that goes on to its work instead may run for minutes
# (a benchmark). The limit only keeps such a fault from holding up the suite.
HANG_SECONDS = 120


def commands():
    """(name, the command line without the option) of every command: the copy's scripts, then
    the built programs."""
    found = []
    for path in sorted(glob.glob(os.path.join(TOOLS, "*.py")) +
                       glob.glob(os.path.join(TOOLS, "*.sh"))):
        name = os.path.basename(path)
        runner = [sys.executable] if name.endswith(".py") else ["bash"]
        found.append((name, runner + [os.path.join("{root}", "tools", name)]))
    for source in PROGRAM_SOURCES:
        stem = os.path.splitext(os.path.basename(source))[0]
        if stem in PROGRAMS:
            found.append((os.path.basename(PROGRAMS[stem]), [PROGRAMS[stem]]))
    return found


def options_without_help(usage):
    """The options of an argparse usage ("options:" and the lines under it) that have no words
    after them: an option's words stand on its line after two blanks, or on the next line,
    indented further."""
    lines = usage.splitlines()
    if "options:" not in lines:
        return []
    lines = lines[lines.index("options:") + 1:] + [""]
    bare = []
    for line, following in zip(lines, lines[1:]):
        if not line.startswith("  -"):
            continue
        said_here = "  " in line.strip()
        said_below = following.startswith("   ") and not following.lstrip().startswith("-")
        if not said_here and not said_below:
            bare.append(line.strip())
    return bare


class ToolHelp(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kestu-tool-help-")
        shutil.copytree(TOOLS, os.path.join(self.root, "tools"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        for name in STANDINS:
            path = os.path.join(self.root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(LOGGING)
            os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        self.work = os.path.join(self.root, "work")
        os.makedirs(self.work)
        self.log = os.path.join(self.root, "log.txt")

    def tearDown(self):
        shutil.rmtree(self.root)

    def tree(self):
        """Every file and folder under the scratch root, with its size and time of change."""
        found = {}
        for folder, dirs, files in os.walk(self.root):
            for name in dirs + files:
                path = os.path.join(folder, name)
                info = os.lstat(path)
                found[os.path.relpath(path, self.root)] = (info.st_size, info.st_mtime_ns)
        return found

    def run_line(self, line, args):
        """The run's status, standard output and error, the stand-ins' lines, and the files and
        folders under the scratch root that it made or changed."""
        env = {k: v for k, v in os.environ.items()
               if k not in ("CMAKE_BUILD_PARALLEL_LEVEL", "CTEST_PARALLEL_LEVEL")
               and not k.startswith("KESTU_")}
        env.update(PATH=os.path.join(self.root, "bin") + os.pathsep + env.get("PATH", ""),
                   TOOL_LOG=self.log, KESTU_BUILD_DIR=os.path.join(self.root, "build"),
                   KESTU_FUZZ_BUILD_DIR=os.path.join(self.root, "build-fuzz"),
                   SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", KESTU_NO_AUDIO="1",
                   # Python's cache of the sibling modules a tool imports is Python's doing, not
                   # the tool's.
                   PYTHONDONTWRITEBYTECODE="1")
        before = self.tree()
        args = [a.replace("{root}", self.root) for a in line] + list(args)
        process = subprocess.Popen(args, cwd=self.work, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   start_new_session=True)
        try:
            out, err = process.communicate(timeout=HANG_SECONDS)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            self.fail("%s did not end within %d s" % (" ".join(args), HANG_SECONDS))
        after = self.tree()
        called = []
        if os.path.exists(self.log):
            with open(self.log) as f:
                called = f.read().splitlines()
            os.remove(self.log)
            after.pop(os.path.relpath(self.log, self.root), None)
        changed = sorted(k for k in set(before) | set(after) if before.get(k) != after.get(k))
        return (process.returncode, out.decode("utf-8", "replace"),
                err.decode("utf-8", "replace"), called, changed)

    def run_option(self, line, option):
        """The run's status, standard output and error; fails the test when the run made or
        changed a file or called a stand-in."""
        status, out, err, called, changed = self.run_line(line, [option])
        self.assertEqual(changed, [], "made or changed by %s %s" % (line[-1], option))
        self.assertEqual(called, [], "stand-ins called by %s %s" % (line[-1], option))
        return status, out, err

    def test_every_built_program_is_given(self):
        given = set(PROGRAMS)
        made = {os.path.splitext(os.path.basename(s))[0] for s in PROGRAM_SOURCES}
        self.assertEqual(sorted(made - given), [],
                         "programs without a built path (tests/CMakeLists.txt passes them)")
        self.assertEqual(sorted(given - made), [], "paths given for no source")
        for stem, path in sorted(PROGRAMS.items()):
            self.assertTrue(os.access(path, os.X_OK), "%s is not built: %s" % (stem, path))

    def test_help_gives_the_usage_and_does_nothing_else(self):
        for name, line in commands():
            for option in ("--help", "-h"):
                with self.subTest(command=name, option=option):
                    status, out, err = self.run_option(line, option)
                    self.assertEqual((status, err), (0, ""), out)
                    self.assertIn(name, out.partition("\n")[0], "the usage's first line names it")
                    self.assertEqual(options_without_help(out), [], "options without words")

    def test_an_unknown_option_is_refused_in_one_line(self):
        for name, line in commands():
            with self.subTest(command=name):
                status, out, err = self.run_option(line, "--bogus")
                self.assertEqual((status, out), (2, ""), err)
                # One line, no usage around it, that names the command and the option; an
                # argparse command names it before it says that an argument is missing.
                # play.sh answers as the game that it starts does (docs/reliability.md): the
                # line, then the usage.
                first, _, rest = err.partition("\n")
                if name in USAGE_AFTER_THE_LINE:
                    self.assertTrue(rest.startswith("usage: "), err)
                else:
                    self.assertEqual(rest, "", err)
                self.assertTrue(first.startswith(name + ": "), err)
                self.assertIn("'--bogus'", first)

    def test_a_missing_argument_is_refused_in_one_line(self):
        """The argparse commands that need arguments, given none, or a bad one: one line that
        names the command and what is wrong, status 2, nothing done."""
        cases = [
            ("make_assets.py", [], "required: out"),
            ("make_assets.py", ["out", "--font-tool"], "--font-tool: expected one argument"),
            ("make_assets.py", ["out", "--font", "x"], "ambiguous option: --font"),
            ("gen_glue.py", [], "required: --catalogue, --variant, --out, headers"),
            ("gen_glue.py", ["--variant", "half"], "--variant: invalid choice: 'half'"),
            ("make_error_db.py", [], "required: folder"),
            ("make_sounds.py", ["out"], "required: --sound-tool"),
            ("save_corpus.py", ["--exe", "x"], "required: --out"),
            ("save_corpus.py", ["--exe", "x", "--out", "y", "z"], "unrecognized arguments: z"),
        ]
        for name, args, words in cases:
            with self.subTest(command=name, args=args):
                line = [sys.executable, os.path.join("{root}", "tools", name)]
                status, out, err, called, changed = self.run_line(line, args)
                self.assertEqual((status, out, called, changed), (2, "", [], []), err)
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertTrue(err.startswith(name + ": "), err)
                self.assertIn(words, err)

    def test_a_wrong_number_of_arguments_is_refused_in_one_line(self):
        """The built programs given too few or too many arguments: one line that names the
        program and gives its usage's first line, the same line that --help begins with; status
        2, nothing done."""
        cases = [
            ("font_strip", []),
            ("font_strip", ["font.ttf", "16", "12"]),
            ("font_strip", ["font.ttf", "16", "12", "out.png", "more"]),
            ("sound_tool", []),
            ("sound_tool", ["score"]),
            ("sound_tool", ["score", "out.ogg", "score"]),
            ("make_test_video", []),
            ("make_test_video", ["out", "more"]),
            ("make_world", []),
            ("make_world", ["1", "1", "1", "1", "1", "1", "out.mp", "out.png", "1", "more"]),
        ]
        for stem, args in cases:
            with self.subTest(program=stem, args=args):
                self.assertIn(stem, PROGRAMS, "tests/CMakeLists.txt passes its path")
                name = os.path.basename(PROGRAMS[stem])
                status, usage, _, _, _ = self.run_line([PROGRAMS[stem]], ["--help"])
                self.assertEqual(status, 0)
                status, out, err, called, changed = self.run_line([PROGRAMS[stem]], args)
                self.assertEqual((status, out, called, changed), (2, "", [], []), err)
                self.assertEqual(err, "%s: wrong number of arguments (%s)\n"
                                 % (name, usage.partition("\n")[0]))

    def test_a_failure_is_one_line_under_the_programs_name_with_its_reason(self):
        """The built programs' faults of a file or an argument: one line on the standard error
        stream that begins with the program's own name and says the host's reason, status 1,
        nothing made."""
        not_a_font = os.path.join(self.root, "notafont.ttf")
        with open(not_a_font, "w") as f:
            f.write("text\n")
        missing = "No such file or directory"
        world = ["0", "0", "0", "0", "0"]
        cases = [
            ("font_strip", ["nofont.ttf", "12", "14", "out.png"],
             "cannot open nofont.ttf: " + missing),
            ("font_strip", [not_a_font, "12", "14", "out.png"],
             "cannot read %s: not a font that FreeType reads" % not_a_font),
            ("make_test_video", ["nofolder"], "cannot write nofolder/BARS.MPG: " + missing),
            ("make_world", ["x"] + world + ["w.mp", "w.png"],
             "the seed must be a number from 0 to 65535"),
            ("make_world", ["1"] + world + ["nofolder/w.mp", "w.png"],
             "cannot write nofolder/w.mp: " + missing),
            ("make_world", ["1"] + world + [os.devnull, "nofolder/w.png"],
             "cannot write nofolder/w.png: " + missing),
            ("sound_tool", ["noscore.txt", "out.wav"], "cannot read noscore.txt: " + missing),
        ]
        font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
        if os.path.exists(font):
            cases.append(("font_strip", [font, "12", "14", "nofolder/out.png"],
                          "cannot write nofolder/out.png: " + missing))
        for stem, args, says in cases:
            with self.subTest(program=stem, args=args):
                if stem not in PROGRAMS:
                    self.skipTest("%s is not given" % stem)
                name = os.path.basename(PROGRAMS[stem])
                status, out, err, called, changed = self.run_line([PROGRAMS[stem]], args)
                self.assertEqual((status, out, called, changed), (1, "", [], []), err)
                self.assertEqual(err, "%s: %s\n" % (name, says))

    def test_the_arguments_ci_passes_still_run(self):
        """install-deps.sh with and without "fuzz", and fuzz.sh with SECONDS and FILTER, go on as
        before: the package checks (clang with "fuzz"), the fuzz build of the harnesses that
        FILTER names, and each harness for SECONDS."""
        os.makedirs(os.path.join(self.root, "tests", "fuzz"))
        for name in ("names", "saved_game"):
            open(os.path.join(self.root, "tests", "fuzz", name + "_fuzz.cpp"), "w").close()
            harness = os.path.join(self.root, "build-fuzz", "tests", "kestu_fuzz_" + name)
            os.makedirs(os.path.dirname(harness), exist_ok=True)
            with open(harness, "w") as f:
                f.write(LOGGING)
            os.chmod(harness, os.stat(harness).st_mode | stat.S_IXUSR)
        install = ["bash", os.path.join("{root}", "tools", "install-deps.sh")]
        fuzz = ["bash", os.path.join("{root}", "tools", "fuzz.sh")]
        # (command, arguments, whether clang is installed, the harnesses built and run, SECONDS)
        cases = [
            (install, [], False, None, None),
            (install, ["fuzz"], True, None, None),
            (fuzz, [], None, ["names", "saved_game"], "30"),
            (fuzz, ["30"], None, ["names", "saved_game"], "30"),
            (fuzz, ["5", "saved"], None, ["saved_game"], "5"),
        ]
        for line, args, clang, harnesses, seconds in cases:
            with self.subTest(command=os.path.basename(line[-1]), args=args):
                status, out, err, called, _ = self.run_line(line, args)
                self.assertEqual(status, 0, err)
                if clang is not None:
                    installed = [l.split() for l in called if "apt-get install" in l]
                    self.assertEqual(len(installed), 1, called)
                    self.assertEqual("clang" in installed[0], clang, installed)
                    continue
                configure, build = [l for l in called if l.startswith("cmake ")]
                self.assertIn("-DKESTU_FUZZ=ON", configure.split())
                targets = build.split()[build.split().index("--target") + 1:]
                self.assertEqual(targets, ["kestu_fuzz_" + h for h in harnesses])
                timed = [l.split()[0] for l in called
                         if "-max_total_time=%s" % seconds in l.split()]
                self.assertEqual(timed, ["kestu_fuzz_" + h for h in harnesses], called)


if __name__ == "__main__":
    rest = []
    for argument in sys.argv[1:]:
        stem, equals, path = argument.partition("=")
        if equals and not stem.startswith("-"):
            PROGRAMS[stem] = os.path.abspath(path)
        else:
            rest.append(argument)
    unittest.main(argv=sys.argv[:1] + rest)
