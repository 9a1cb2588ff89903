#!/usr/bin/env python3
"""Writes the error report's text files: ERRORS.DB, MODULES.DB, warn0.dat and warn6.dat.

ERRORS.DB holds one line per error (line n describes error code -n), MODULES.DB one line per
module (line n names module n); the report reads at most 35 characters of a line. warn0.dat is
printed after a normal report, warn6.dat instead of the details for error code -20; a line
beginning with "***" ends the printing.

usage: make_error_db.py FOLDER [--errors FILE] [--modules FILE] [--warn0 FILE] [--warn6 FILE]
  Without the options the files get this project's own wording. Each FILE is a text file whose
  lines are copied as they are (DOS line ends are written).
"""
import os
import sys

import tool_options

ERRORS = {
    1: "Not enough memory",
    2: "File not found",
    3: "File could not be read",
    4: "File could not be written",
    5: "Damaged data file",
    20: "Program files incomplete",
    28: "Unknown packed data",
    29: "Unknown packing method",
    60: "No memory for a data area",
    61: "Data area full",
    82: "The sprite arena is too small",
}

MODULES = [
    "Start-up", "Strings", "Sprites", "Pictures", "Fonts", "Maps", "Sounds", "Texts",
]

WARN0 = [
    "",
    "The game could not go on. Note the lines above when you report the problem.",
    "***",
]

WARN6 = [
    "The game's files are incomplete: please install the game again.",
    "***",
]


def numbered(table, count):
    return [table.get(n, f"Error {n}") for n in range(1, count + 1)]


def default_files():
    """The four files with this project's own wording: {file name: lines}."""
    return {
        "ERRORS.DB": numbered(ERRORS, max(ERRORS)),
        "MODULES.DB": MODULES,
        "warn0.dat": WARN0,
        "warn6.dat": WARN6,
    }


def write_lines(path, lines):
    with open(path, "wb") as f:
        for line in lines:
            f.write(line.encode("latin-1") + b"\r\n")


def read_lines(path):
    with open(path, encoding="latin-1") as f:
        return f.read().splitlines()


def main(argv):
    p = tool_options.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("folder")
    for name in ("errors", "modules", "warn0", "warn6"):
        p.add_argument(f"--{name}", metavar="FILE",
                       help=f"the lines of the {name} file, in place of the project's own")
    a = p.parse_args(argv)
    if not os.path.isdir(a.folder):
        print(f"make_error_db: {a.folder}: not a folder", file=sys.stderr)
        return 1
    try:
        files = default_files()
        for option, name in (("errors", "ERRORS.DB"), ("modules", "MODULES.DB"),
                             ("warn0", "warn0.dat"), ("warn6", "warn6.dat")):
            if getattr(a, option):
                files[name] = read_lines(getattr(a, option))
        for name, lines in files.items():
            write_lines(os.path.join(a.folder, name), lines)
    except OSError as e:
        print(f"make_error_db: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
