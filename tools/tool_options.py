"""The options that every command of tools/ answers alike, before it reads, writes, builds or
starts anything:

- -h or --help, wherever it stands, prints the command's usage on the standard output and ends
  it with status 0;
- any other argument that begins with "--", or with "-" and a letter, and that the command does
  not take, is refused in one line on the standard error stream that names it, with status 2.
  "-" alone and negative numbers ("-3") are arguments like any other.

A command calls answer() first thing; a module of another command, run as a script, calls
module(). A command that parses its arguments with argparse takes its parser from here
(ArgumentParser): it names an option it does not take before it says what else is wrong (a
required argument missing), and says any fault of its arguments in that one line, without
argparse's usage before it. tools/tool_options.h is the same for the programs of tools/*.cpp
and the benchmarks.
"""

import argparse
import os
import sys

HELP = ("-h", "--help")


def is_option(argument):
    """An argument that asks for an option rather than naming a file or a number."""
    return (len(argument) > 1 and argument[0] == "-"
            and (argument[1] == "-" or argument[1].isalpha()))


def refuse(name, argument):
    """The one line that refuses an argument as an option the command does not take."""
    sys.stderr.write("%s: %r is not an option (%s --help gives the usage)\n" %
                     (name, argument, name))
    return 2


def answer(name, argv, usage, takes=()):
    """The exit status when argv (the arguments without the program's name) asks for the usage
    or holds an option that is not in takes, the answer given; None when the command goes on."""
    if any(a in HELP for a in argv):
        sys.stdout.write(usage.rstrip("\n") + "\n")
        return 0
    for a in argv:
        if is_option(a) and a not in takes:
            return refuse(name, a)
    return None


class ArgumentParser(argparse.ArgumentParser):
    """argparse's parser that answers as answer() does: -h and --help as argparse gives them;
    an option that it does not take refused by name before anything else is looked at; and any
    other fault (a required argument missing, a value missing or not among the choices) in one
    line that says it, with status 2."""

    def takes(self, argument):
        """Whether the option (with its "=value", if any) is one of the parser's, or a long
        option's abbreviation that argparse would take (an ambiguous one it refuses itself)."""
        name = argument.split("=", 1)[0] if argument.startswith("--") else argument
        if name in self._option_string_actions:
            return True
        return bool(self.allow_abbrev and name.startswith("--") and
                    any(o.startswith(name) for o in self._option_string_actions))

    def parse_known_args(self, args=None, namespace=None):
        argv = sys.argv[1:] if args is None else list(args)
        if not any(a in HELP for a in argv):
            for a in argv:
                if a == "--":
                    break
                if is_option(a) and not self.takes(a):
                    sys.exit(refuse(self.prog, a))
        return super().parse_known_args(argv, namespace)

    def error(self, message):
        sys.stderr.write("%s: %s (%s --help gives the usage)\n" %
                         (self.prog, " ".join(message.split()), self.prog))
        sys.exit(2)


def module(path, command=None):
    """For a module of COMMAND (a file of tools/; None: of every command of tools/) run as a
    script: what it is, on the standard output with status 0 when asked with -h or --help, else
    on the standard error stream with status 2 (the option it does not take is named). Returns
    the status."""
    name = os.path.basename(path)
    if command:
        what = "a module of %s, not a command: run python3 tools/%s (--help gives its usage)" % (
            command, command)
    else:
        what = "a module that the commands of tools/ import, not a command"
    status = answer(name, sys.argv[1:], "%s is %s" % (name, what))
    if status is None:
        sys.stderr.write("%s: %s\n" % (name, what))
        status = 2
    return status


if __name__ == "__main__":
    sys.exit(module(__file__))
