#!/usr/bin/env python3
"""Finds game functions that use their own argument slots but get no frame from a C caller.

In the standalone build the call wrapper of a game function pushes nothing unless its family is
`framed` (docs/catalogue.md): the body's C parameters carry the arguments, and SS:SP is still
the C caller's. A body that reads or writes the words above SP as its arguments (its slots)
then reads or overwrites its caller's stack instead. This tool reads the catalogues and the
sources under src/ and reports, one line each,

    check_frames: file:line: <function> (family <f>) uses its argument slots: <how>

for every function whose call wrapper pushes no frame (families standard, noverify, clock and
unnamed; not interrupt handlers) and whose body reaches the stack above SP:

  - cpu_stack16(...), the word at SS:SP + n;
  - an address `cpu.SP + n` (a slot read, written, or handed on as a pointer), outside a
    statement that only moves SP (`cpu.SP = cpu.SP + n`);
  - an address built from a copy of SP taken before the body moved SP (`const u16 args =
    cpu.SP;` ... `args + n`); a copy taken after SP was lowered is the body's own frame.

The uses of the helpers of src/game that a body calls by name count as its own (they run on the
same SP), and so do those of a game function's body called directly (not through its call_
wrapper) unless the caller pushes a frame for it (crt_call_frame, cpu_push16).

A body that lowers SP first and then addresses its own frame through `cpu.SP + n` marks that
line with the comment `// frame: own`. Exit status 1 when anything is reported; --list also
prints the framed functions that use their slots. Python 3 standard library only.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_glue  # noqa: E402

OWN_FRAME_MARKER = "// frame: own"
# Families whose call wrapper pushes no frame in the standalone build.
UNFRAMED = ("standard", "noverify", "clock", "unnamed")

SCOPE_HEAD = re.compile(r"^(?:(?:typedef|template\s*<[^>]*>)\s+)?(?:namespace|struct|class|union|"
                        r"extern\s+\"C\")\b")
DEFINITION = re.compile(r"^(?P<pre>.*?)\b(?P<name>~?[A-Za-z_]\w*)\s*\(")
KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "static_cast", "reinterpret_cast",
            "const_cast", "decltype", "alignof", "catch", "do", "else", "case", "new", "delete",
            "throw", "static_assert", "defined", "operator"}

SNAPSHOT = re.compile(r"\b(?:const\s+)?u16\s+(\w+)\s*=\s*cpu\.SP\s*$")
SLOT_READ = re.compile(r"\bcpu_stack16\s*\(")
SP_PLUS = re.compile(r"\bcpu\.SP\s*\+")
SP_MOVE = re.compile(r"^\s*cpu\.SP\s*[-+]?=")
OWN_FRAME = re.compile(r"\b(stack_frame|cpu_push16|crt_call_frame|message_stack_buffer)\b")
CALLED = re.compile(r"(?<![\w.>:])([A-Za-z_]\w*)\s*\(")


NOISE = re.compile(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'|"
                   r"^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", re.S | re.M)


def blank(m):
    """A comment or preprocessor line as its line breaks; a literal as it stands."""
    t = m.group(0)
    return t if t[0] in "\"'" else "\n" * t.count("\n")


def strip(raw):
    """The source without comments and preprocessor lines (line numbers kept); a line with the
    own-frame marker keeps a token the scanner sees."""
    marked = {i for i, t in enumerate(raw.split("\n")) if OWN_FRAME_MARKER in t}
    out = NOISE.sub(blank, raw).split("\n")
    for i in marked:
        if i < len(out):
            out[i] = "__own_frame__ " + out[i]
    return "\n".join(out)


def skip_literal(text, i, end):
    """Index past the string or character literal that opens at text[i]."""
    j = i + 1
    while j < end and text[j] != text[i]:
        j += 2 if text[j] == "\\" else 1
    return j + 1


def match_brace(text, i):
    """Index just past the brace block that opens at text[i]."""
    depth, n = 0, len(text)
    while i < n:
        c = text[i]
        if c in "\"'":
            i = skip_literal(text, i, n)
            continue
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return n


def functions_of(path):
    """The function definitions of one source: [{name, line, body, body_line, static}]."""
    with open(path, encoding="utf-8") as f:
        text = strip(f.read())
    found = []

    def scan(start, end, anonymous):
        i, head_start = start, start
        while i < end:
            c = text[i]
            if c in "\"'":
                i = skip_literal(text, i, end)
                continue
            if c in ";}":
                head_start = i = i + 1
                continue
            if c != "{":
                i += 1
                continue
            head = " ".join(text[head_start:i].split())
            close = match_brace(text, i)
            if SCOPE_HEAD.match(head) and "(" not in head.split(":")[0]:
                # A namespace or a record: its member functions are definitions too.
                scan(i + 1, close - 1, anonymous or re.match(r"^namespace\s*$", head) is not None)
            else:
                m = DEFINITION.match(head)
                if m and "=" not in head.split("(")[0] and m.group("name") not in KEYWORDS:
                    raw_head = text[head_start:i]
                    at = head_start + max(raw_head.find(m.group("name") + "("), 0)
                    found.append({"name": m.group("name"), "line": text.count("\n", 0, at) + 1,
                                  "body": text[i:close], "body_line": text.count("\n", 0, i) + 1,
                                  "static": anonymous or " static " in f" {m.group('pre')} "})
                # Anything else (an initializer, an enumeration) is passed over whole.
            head_start = i = close

    scan(0, len(text), False)
    return found


def statements(body, body_line):
    """[(line, text)] of the statements of a body, split at ';', '{' and '}'."""
    out, cur, line, start = [], [], body_line, body_line
    for c in body:
        if c in ";{}":
            if "".join(cur).strip():
                out.append((start, "".join(cur)))
            cur = []
            continue
        if c == "\n":
            line += 1
        if not cur:
            if c.isspace():
                continue
            start = line
        cur.append(c)
    if "".join(cur).strip():
        out.append((start, "".join(cur)))
    return out


def slot_uses(body, body_line):
    """[(line, how)] where one body reaches the stack above SP."""
    if "cpu.SP" not in body and "cpu_stack16" not in body:
        return []
    pieces = statements(body, body_line)
    copies, moved = set(), False
    for _, s in pieces:
        m = SNAPSHOT.search(s)
        if m and not moved:
            copies.add(m.group(1))
        if SP_MOVE.match(s) or OWN_FRAME.search(s):
            moved = True
    uses = []
    for line, s in pieces:
        if "__own_frame__" in s or SP_MOVE.match(s):
            continue
        if SLOT_READ.search(s):
            uses.append((line, "cpu_stack16(n)"))
        elif SP_PLUS.search(s):
            uses.append((line, "cpu.SP + n"))
        else:
            for v in sorted(copies):
                if re.search(r"\b" + re.escape(v) + r"\s*\+", s):
                    uses.append((line, f"{v} + n, {v} a copy of SP"))
                    break
    return uses


def load(root):
    """(catalogue rows by name, definitions) of the tree at root."""
    rows, sources = [], []
    for folder, dirs, files in os.walk(os.path.join(root, "src")):
        dirs.sort()
        for f in sorted(files):
            p = os.path.join(folder, f)
            if f == "catalogue.txt" and os.path.basename(os.path.dirname(folder)) == "game":
                rows += gen_glue.parse_catalogue(p)[0]
            elif f.endswith((".cpp", ".h")):
                sources.append(p)
    definitions = []
    for p in sources:
        game = os.sep + os.path.join("src", "game") + os.sep in os.path.abspath(p)
        for d in functions_of(p):
            d.update(path=p, game=game, uses=slot_uses(d["body"], d["body_line"]),
                     calls=set(CALLED.findall(d["body"])) - {d["name"]},
                     frames=OWN_FRAME.search(d["body"]) is not None)
            definitions.append(d)
    return {r["name"]: r for r in rows}, definitions


def check(root, listing=False):
    """The report lines and the number of faults."""
    catalogue, definitions = load(root)
    per_file, shared, by_module = {}, {}, {}
    for d in definitions:
        by_module.setdefault((d["name"], os.path.basename(d["path"])), d)
        per_file.setdefault(d["path"], {}).setdefault(d["name"], d)
        if not d["static"]:
            shared.setdefault(d["name"], d)

    def body_of(name):
        """The body of a game function: in its module's source, else wherever it is defined."""
        d = by_module.get((name, catalogue[name]["module"] + ".cpp"))
        if d:
            return d
        d = shared.get(name)
        return d if d and d["path"].endswith(".cpp") else None

    memo = {}

    def reaches(d, trail):
        """The slot uses of a definition and of what it calls directly: [(path, line, how)]."""
        key = id(d)
        if key in memo:
            return memo[key]
        out = [(d["path"], line, how) for line, how in d["uses"]]
        for c in sorted(d["calls"]):
            if c in catalogue:
                h = body_of(c)
                if h is None or d["frames"] or id(h) in trail:
                    continue  # a caller that pushes a frame for the body it calls directly
                via = f"{c}, called directly"
            else:
                h = per_file[d["path"]].get(c) or shared.get(c)
                if h is None or not h["game"] or id(h) in trail:
                    continue  # the platform's routines (far calls, interrupts) make frames
                via = c
            for path, line, how in reaches(h, trail | {id(h)}):
                out.append((path, line, f"{how}, in {via}"))
        memo[key] = out
        return out

    lines, faults = [], 0
    for name in sorted(catalogue):
        r = catalogue[name]
        if r["family"] == "own" or r["call"] == "int":
            continue
        d = body_of(name)
        if d is None:
            continue
        uses = reaches(d, {id(d)})
        unframed = r["family"] in UNFRAMED
        if not uses or not (unframed or listing):
            continue
        path, line, how = uses[0]
        more = f" (and {len(uses) - 1} more)" if len(uses) > 1 else ""
        lines.append(f"check_frames: {os.path.relpath(path, root)}:{line}: {name} (family "
                     f"{r['family']}) uses its argument slots: {how}{more}")
        faults += unframed
    return lines, faults


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                   ".."), help="the source tree (default: ..)")
    ap.add_argument("--list", action="store_true",
                    help="list the framed functions that use their slots too")
    a = ap.parse_args(argv)
    try:
        lines, faults = check(a.root, a.list)
    except (gen_glue.GlueError, OSError) as e:
        print(f"check_frames: {e}", file=sys.stderr)
        return 1
    for line in lines:
        print(line)
    if faults:
        print(f"check_frames: {faults} function(s) use their argument slots without a frame; "
              "make them framed (docs/catalogue.md)", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
