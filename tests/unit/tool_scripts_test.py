#!/usr/bin/env python3
"""Checks of tools/play.sh and tools/test.sh, run from a copy of the tools folder with stand-ins
for cmake, ctest, nproc, the package installer and the program: the build's jobs follow
CMAKE_BUILD_PARALLEL_LEVEL (one a core when unset), the tests' CTEST_PARALLEL_LEVEL, else the
build's; a value that is no number of jobs ends the script with status 2 before anything runs;
play.sh answers -h and --help anywhere itself (status 0), refuses any other option as a game
folder and any argument after the game folder that is not a setting (status 2), all before
anything is installed or built, and passes its other arguments on; test.sh answers -h and
--help (status 0) and refuses any other argument in one line (status 2), before anything is
installed, configured or built, whatever the job settings say; test.sh says that the tests
are off in a build folder configured with them off, before anything is done too. On a system without apt-get or
dpkg-query, install-deps.sh says so in one line that points to the README, with status 2, before
anything is looked up or installed; play.sh and test.sh, whose user there has installed the
packages by hand, say in one line that they install nothing and go on to configure and build
with what is installed. Where both are, the two scripts call install-deps.sh first."""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
# The shell, by its path: a case's PATH may hold none.
BASH = shutil.which("bash")

# Each stand-in writes one line to the log: its name and its arguments.
LOGGING = '#!/bin/sh\necho "$(basename "$0") $*" >> "$TOOL_LOG"\n'
STANDINS = {
    "bin/cmake": LOGGING,
    "bin/ctest": LOGGING,
    "bin/nproc": LOGGING + "echo 8\n",
    "tools/install-deps.sh": LOGGING,
    "build/kestu-standalone": LOGGING + 'echo "KESTU_SEED=${KESTU_SEED-}" >> "$TOOL_LOG"\n',
}


class ToolScripts(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kestu-tools-")
        for name in ("play.sh", "test.sh", "install_step.sh"):
            os.makedirs(os.path.join(self.root, "tools"), exist_ok=True)
            shutil.copy(os.path.join(TOOLS, name), os.path.join(self.root, "tools", name))
        for name, text in STANDINS.items():
            path = os.path.join(self.root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        self.log = os.path.join(self.root, "log.txt")

    def tearDown(self):
        shutil.rmtree(self.root)

    def run_script(self, script, args=(), **settings):
        """The script's status, standard output and error, and the lines of the stand-ins."""
        env = {k: v for k, v in os.environ.items()
               if k not in ("CMAKE_BUILD_PARALLEL_LEVEL", "CTEST_PARALLEL_LEVEL")
               and not k.startswith("KESTU_")}
        env["PATH"] = os.path.join(self.root, "bin") + os.pathsep + env.get("PATH", "")
        env.update(settings)
        env["TOOL_LOG"] = self.log
        env["KESTU_BUILD_DIR"] = os.path.join(self.root, "build")
        if os.path.exists(self.log):
            os.remove(self.log)
        r = subprocess.run([BASH, os.path.join(self.root, "tools", script), *args], env=env,
                           capture_output=True, text=True, timeout=60)
        lines = []
        if os.path.exists(self.log):
            with open(self.log) as f:
                lines = f.read().splitlines()
        return r, lines

    def jobs(self, lines, tool):
        """The -j of the stand-in's calls that have one."""
        found = []
        for line in lines:
            words = line.split()
            if words[0] == tool and "-j" in words:
                found.append(words[words.index("-j") + 1])
        return found

    def test_the_build_and_the_tests_follow_the_jobs_asked_for(self):
        # (script, settings, the build's -j, the tests' -j)
        cases = [
            ("play.sh", {}, ["8"], []),
            ("play.sh", {"CMAKE_BUILD_PARALLEL_LEVEL": "3"}, ["3"], []),
            ("play.sh", {"CMAKE_BUILD_PARALLEL_LEVEL": ""}, ["8"], []),
            ("test.sh", {}, ["8"], ["8"]),
            ("test.sh", {"CMAKE_BUILD_PARALLEL_LEVEL": "3"}, ["3"], ["3"]),
            ("test.sh", {"CMAKE_BUILD_PARALLEL_LEVEL": "3", "CTEST_PARALLEL_LEVEL": "2"},
             ["3"], ["2"]),
        ]
        for script, settings, build, tests in cases:
            with self.subTest(script=script, settings=settings):
                r, lines = self.run_script(script, **settings)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(self.jobs(lines, "cmake"), build, lines)
                self.assertEqual(self.jobs(lines, "ctest"), tests, lines)

    def test_a_value_that_is_no_number_of_jobs_stops_before_anything_runs(self):
        cases = [
            ("play.sh", {"CMAKE_BUILD_PARALLEL_LEVEL": "x"}, "CMAKE_BUILD_PARALLEL_LEVEL='x'"),
            ("test.sh", {"CMAKE_BUILD_PARALLEL_LEVEL": "0"}, "CMAKE_BUILD_PARALLEL_LEVEL='0'"),
            ("test.sh", {"CTEST_PARALLEL_LEVEL": "-2"}, "CTEST_PARALLEL_LEVEL='-2'"),
        ]
        for script, settings, named in cases:
            with self.subTest(script=script, settings=settings):
                r, lines = self.run_script(script, **settings)
                self.assertEqual(r.returncode, 2)
                self.assertIn(named + ": not a number of jobs", r.stderr)
                self.assertEqual([l for l in lines if not l.startswith("nproc")], [])

    def test_play_answers_options_and_passes_the_rest_on(self):
        for option in ("--help", "-h"):
            with self.subTest(option=option):
                r, lines = self.run_script("play.sh", ["KESTU_SEED=7", option])
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(r.stdout.startswith("usage: bash tools/play.sh "), r.stdout)
                self.assertEqual(lines, [])
        r, lines = self.run_script("play.sh", ["--bogus"])
        self.assertEqual(r.returncode, 2)
        self.assertTrue(r.stderr.startswith("play.sh: '--bogus' is not an option and not a game folder"),
                        r.stderr)
        self.assertEqual(lines, [])
        # A later argument that the program takes as a setting, though the shell cannot hold
        # its name, is passed on too.
        r, lines = self.run_script("play.sh", ["KESTU_SEED=7", "./-mine", "KESTU_a-b=1"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(lines[-2:], ["kestu-standalone ./-mine KESTU_a-b=1", "KESTU_SEED=7"])

    def test_play_answers_help_anywhere_and_refuses_what_follows_the_game_folder(self):
        # (arguments, status, what the line names: "" for the usage on the standard output)
        cases = [
            (["game", "--help"], 0, ""),
            (["game", "KESTU_SEED=7", "-h"], 0, ""),
            (["game", "more", "--help"], 0, ""),
            (["-x", "-h"], 0, ""),
            (["game", "more"], 2, "'more'"),
            (["game", "KESTU_SEED=7", "-x"], 2, "'-x'"),
            (["game", "=x"], 2, "'=x'"),
            (["game", "KESTU_SEED"], 2, "'KESTU_SEED'"),
            (["game", ""], 2, "''"),
        ]
        for args, status, named in cases:
            with self.subTest(args=args):
                r, lines = self.run_script("play.sh", args)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertEqual(lines, [], "nothing is installed, built or started")
                if status == 0:
                    self.assertTrue(r.stdout.startswith("usage: bash tools/play.sh "), r.stdout)
                    self.assertEqual(r.stderr, "")
                else:
                    self.assertEqual(r.stdout, "")
                    first, _, rest = r.stderr.partition("\n")
                    self.assertEqual(first, "play.sh: " + named + " is not an option and not a setting "
                                     "(the game folder is the first argument that is not a setting; "
                                     "a setting is given as KESTU_NAME=value)")
                    self.assertTrue(rest.startswith("usage: bash tools/play.sh "), rest)

    def test_test_answers_help_and_refuses_any_other_argument_before_anything_runs(self):
        # (arguments, settings, status, the argument the line names)
        cases = [
            (["--help"], {}, 0, ""),
            (["-h"], {}, 0, ""),
            (["-R", "Save", "--help"], {}, 0, ""),
            (["--help"], {"CMAKE_BUILD_PARALLEL_LEVEL": "x"}, 0, ""),
            (["-R", "Save"], {}, 2, "'-R'"),
            (["--hlep"], {}, 2, "'--hlep'"),
            (["unit"], {}, 2, "'unit'"),
            ([""], {}, 2, "''"),
        ]
        for args, settings, status, named in cases:
            with self.subTest(args=args, settings=settings):
                r, lines = self.run_script("test.sh", args, **settings)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertEqual(lines, [], "nothing is installed, configured, built or run")
                if status == 0:
                    self.assertTrue(r.stdout.startswith("usage: bash tools/test.sh "), r.stdout)
                    for word in ("CMAKE_BUILD_PARALLEL_LEVEL", "CTEST_PARALLEL_LEVEL",
                                 "KESTU_BUILD_DIR", "-L bench", "-R "):
                        self.assertIn(word, r.stdout)
                    self.assertEqual(r.stderr, "")
                else:
                    self.assertEqual(r.stdout, "")
                    self.assertEqual(r.stderr.count("\n"), 1, r.stderr)
                    self.assertTrue(r.stderr.startswith("test.sh: " + named + " is not an option"),
                                    r.stderr)

    def package_tools(self, there):
        """Stand-ins for the package tools named in there, and none of the others."""
        for tool in ("apt-get", "dpkg-query", "sudo"):
            path = os.path.join(self.root, "bin", tool)
            if os.path.exists(path):
                os.remove(path)
            if tool in there:
                with open(path, "w") as f:
                    f.write(LOGGING)
                os.chmod(path, 0o755)

    def system_path(self):
        """A PATH of the stand-ins and the few commands the scripts run, nothing else of the
        system (no apt-get, no dpkg-query)."""
        system = os.path.join(self.root, "system")
        if not os.path.isdir(system):
            os.makedirs(system)
            for command in ("bash", "basename", "dirname"):
                os.symlink(shutil.which(command), os.path.join(system, command))
        return os.path.join(self.root, "bin") + os.pathsep + system

    def test_a_system_without_apt_get_or_dpkg_query_is_told_what_to_do(self):
        """install-deps.sh on a system that lacks apt-get or dpkg-query (or both): one line
        that names what it lacks and points to the README's "Other systems", status 2, before
        anything is looked up or installed."""
        shutil.copy(os.path.join(TOOLS, "install-deps.sh"),
                    os.path.join(self.root, "tools", "install-deps.sh"))
        # (script, arguments, the package tools there are, what the line says the system lacks)
        cases = [
            ("install-deps.sh", [], ["dpkg-query"], "apt-get"),
            ("install-deps.sh", ["fuzz"], ["apt-get"], "dpkg-query"),
            ("install-deps.sh", [], [], "apt-get and no dpkg-query"),
            ("install-deps.sh", [], ["dpkg-query", "sudo"], "apt-get"),
        ]
        for script, args, there, lacking in cases:
            with self.subTest(script=script, there=there):
                self.package_tools(there)
                r, lines = self.run_script(script, args, PATH=self.system_path())
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stderr,
                                 "install-deps.sh: this system has no " + lacking + " (the script "
                                 "installs Debian's packages with apt-get and dpkg-query): install "
                                 "what the build needs with this system's own packages, as "
                                 "README.md's \"Other systems\" says\n")
                self.assertEqual([l for l in lines if not l.startswith("nproc")], [],
                                 "nothing is looked up, installed or built")

    def test_play_and_test_go_on_with_what_is_installed_where_apt_get_is_not(self):
        """play.sh and test.sh on a system that lacks apt-get or dpkg-query, where the user has
        installed the packages by hand: one line that says nothing is installed, then the
        configure, the build (and the tests, or the game) as anywhere else, status 0. Where
        both are, install-deps.sh comes first and no line is written."""
        build = os.path.join(self.root, "build")
        play = [f"cmake -S {self.root} -B {build} -DCMAKE_BUILD_TYPE=RelWithDebInfo",
                f"cmake --build {build} -j 8 --target kestu-standalone",
                "kestu-standalone ", "KESTU_SEED=7"]
        test = [f"cmake -S . -B {build} -DCMAKE_BUILD_TYPE=RelWithDebInfo",
                f"cmake --build {build} -j 8",
                f"ctest --test-dir {build} -LE bench --output-on-failure --timeout 300 -j 8"]
        # (script, arguments, the package tools there are, what the line says the system lacks
        # ("" for no line), the stand-ins' lines after nproc's)
        cases = [
            ("play.sh", ["KESTU_SEED=7"], [], "apt-get and no dpkg-query", play),
            ("play.sh", ["KESTU_SEED=7"], ["apt-get", "sudo"], "dpkg-query", play),
            ("test.sh", [], ["dpkg-query", "sudo"], "apt-get", test),
            ("test.sh", [], [], "apt-get and no dpkg-query", test),
            ("play.sh", ["KESTU_SEED=7"], ["apt-get", "dpkg-query"], "",
             ["install-deps.sh "] + play),
            ("test.sh", [], ["apt-get", "dpkg-query"], "", ["install-deps.sh "] + test),
        ]
        for script, args, there, lacking, ran in cases:
            with self.subTest(script=script, there=there):
                self.package_tools(there)
                r, lines = self.run_script(script, args, PATH=self.system_path())
                self.assertEqual(r.returncode, 0, r.stderr)
                if lacking:
                    self.assertEqual(
                        r.stderr, script + ": this system has no " + lacking + ", so nothing "
                        "is installed (tools/install-deps.sh installs Debian's packages): the "
                        "build goes on with what is installed, and the configure names anything "
                        "missing (README.md's \"Other systems\" lists what the build needs)\n")
                else:
                    self.assertEqual(r.stderr, "")
                self.assertEqual([l for l in lines if not l.startswith("nproc")], ran)

    def test_test_says_the_tests_are_off_before_anything_runs(self):
        """A build folder whose cache has the tests off (any value CMake takes as false): one
        line that says so and how to turn them on, status 1, before anything is installed,
        configured, built or run. Where they are on, or the cache does not say, it goes on."""
        build = os.path.join(self.root, "build")
        # (the cache's KESTU_TESTS line, or None for a folder without a cache; off or not)
        cases = [
            ("KESTU_TESTS:BOOL=OFF", True),
            ("KESTU_TESTS:BOOL=off", True),
            ("KESTU_TESTS:BOOL=0", True),
            ("KESTU_TESTS:BOOL=FALSE", True),
            ("KESTU_TESTS:BOOL=", True),
            ("KESTU_TESTS:UNINITIALIZED=No", True),
            ("KESTU_TESTS:BOOL=ON", False),
            ("KESTU_TESTS:BOOL=1", False),
            ("KESTU_SANITIZE:BOOL=OFF", False),
            ("//KESTU_TESTS:BOOL=OFF", False),
            (None, False),
        ]
        for entry, off in cases:
            with self.subTest(entry=entry):
                cache = os.path.join(build, "CMakeCache.txt")
                if os.path.exists(cache):
                    os.remove(cache)
                if entry is not None:
                    with open(cache, "w") as f:
                        f.write("# This is the CMakeCache file.\n"
                                "CMAKE_BUILD_TYPE:STRING=RelWithDebInfo\n" + entry + "\n"
                                "KESTU_PROGRAMS:BOOL=ON\n")
                r, lines = self.run_script("test.sh", PATH=self.system_path())
                ran = [l for l in lines if not l.startswith("nproc")]
                if not off:
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertTrue(ran[-1].startswith("ctest "), ran)
                    continue
                value = entry.partition("=")[2]
                self.assertEqual((r.returncode, r.stdout, ran), (1, "", []), r.stderr)
                self.assertEqual(
                    r.stderr, "test.sh: the tests are off in the build folder %s (KESTU_TESTS=%s "
                    "in its CMakeCache.txt), so there are none to run: cmake -S . -B %s "
                    "-DKESTU_TESTS=ON, from the clone's folder, turns them on; then run test.sh "
                    "again\n" % (build, value, build))


if __name__ == "__main__":
    unittest.main()
