#!/usr/bin/env python3
"""Checks the include floors of src/ (docs/architecture.md, "Floors").

From the bottom up:

    platform      src/platform/*: the emulated PC and its host
    crt           src/game/crt: the game's run-time library
    text, gfx     src/game/text, src/game/gfx: the text readers and the graphics
    game          every other folder of src/game: the game's subsystems
    trial         src/trial: the AI trial's host side

The platform includes nothing from src/game or src/trial; the library (crt, text, gfx) includes
only itself and the platform, and crt neither text nor gfx. The subsystems and the trial host
may include anything below them and each other.

An include names a header by its bare name (every folder is on the include path). A header of
src/ lies where it is found; a generated glue header, glue_<module>.h, lies with the module's
catalogue rows (the folder whose catalogue.txt names the module). Other names (system headers,
generated tables) are not checked. Each include that breaks the rule is reported, one line each:

    check_includes: file:line: #include "name" (floor includes floor)

and so is every exception below that no longer matches an include. Exit status 1 when anything
is reported. Python 3 standard library only.
"""

import os
import re
import sys

import tool_options

# Includes that break the floors on purpose: (file under src/, included name, reason). Keep it
# short; an entry goes when its include goes.
EXCEPTIONS = [
]

LIBRARY = ("crt", "text", "gfx")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def floor_of(path):
    """The floor of a file given by its path under src/ ('/' separated), or None."""
    parts = path.split("/")
    if parts[0] == "platform":
        return "platform"
    if parts[0] == "trial":
        return "trial"
    if parts[0] == "game" and len(parts) > 2:
        return parts[1] if parts[1] in LIBRARY else "game"
    return None


def allowed(source, target):
    """Whether a file of floor source may include a file of floor target."""
    if source == "platform":
        return target == "platform"
    if source == "crt":
        return target in ("platform", "crt")
    if source in ("text", "gfx"):
        return target in ("platform",) + LIBRARY
    return True


def scan(src):
    """The headers of src/ by bare name, the module folders by name, and the sources."""
    headers, modules, sources = {}, {}, []
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            path = os.path.relpath(os.path.join(folder, name), src).replace(os.sep, "/")
            if name.endswith(".h"):
                headers.setdefault(name, path)
            if name.endswith((".h", ".cpp")):
                sources.append(path)
            if name == "catalogue.txt":
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    for line in f:
                        fields = line.split("#", 1)[0].split()
                        if len(fields) >= 2:
                            modules.setdefault(fields[1], path)
    return headers, modules, sources


def check(src):
    """The report lines for the tree under src."""
    headers, modules, sources = scan(src)
    excepted = {(e[0], e[1]) for e in EXCEPTIONS}
    matched = set()
    lines = []
    for path in sources:
        source = floor_of(path)
        if source is None:
            continue
        with open(os.path.join(src, path), encoding="utf-8", errors="replace") as f:
            for number, text in enumerate(f, 1):
                m = INCLUDE.match(text)
                if not m:
                    continue
                name = os.path.basename(m.group(1))
                where = headers.get(name)
                if name.startswith("glue_") and name[5:-2] in modules:
                    where = modules[name[5:-2]]
                target = floor_of(where) if where else None
                if target is None or allowed(source, target):
                    continue
                if (path, name) in excepted:
                    matched.add((path, name))
                    continue
                lines.append(f'check_includes: src/{path}:{number}: #include "{name}" '
                             f"({source} includes {target})")
    for path, name in sorted(excepted - matched):
        lines.append(f'check_includes: stale exception: src/{path} no longer includes "{name}"')
    return lines


def main():
    parser = tool_options.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."),
                        help="the project's root (holding src/)")
    args = parser.parse_args()
    lines = check(os.path.join(args.root, "src"))
    for line in lines:
        print(line)
    return 1 if lines else 0


if __name__ == "__main__":
    sys.exit(main())
