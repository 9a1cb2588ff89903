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
line with the comment `// frame: own`.

It also finds game functions that keep locals in their caller's frame: a body that addresses
memory through BP (`cpu.BP - n`, `cpu.BP + n`, or a copy of BP taken first) before it sets BP
itself uses the frame of whoever called it, in both builds, since no call wrapper sets BP. Such
a body marks each of those lines with the comment `// frame: caller's`, and every caller must
give it the frame first (`cpu_push16(cpu.BP); cpu.BP = cpu.SP; cpu.SP -= size;`, as
colony_process_turn_with_frame does). It reports

    check_frames: file:line: <function> calls <callee> without a frame: <callee> uses its
        caller's frame through BP (<how>)
    check_frames: file:line: <function> uses its caller's frame through BP: <how> (unmarked)

for a game function that calls such a body (through its call_ wrapper, directly or through a
helper of src/game) while BP is not its own frame's, and for a body that uses BP so without the
mark. A call that follows a restore of BP (`cpu.BP = cpu_pop16();`) counts as frameless again.

Exit status 1 when anything is reported; --list also prints the framed functions that use their
slots. Python 3 standard library only.
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tool_options  # noqa: E402
import gen_glue  # noqa: E402

OWN_FRAME_MARKER = "// frame: own"
CALLER_FRAME_MARKER = "// frame: caller's"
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
BP_USE = re.compile(r"\bcpu\.BP\s*[-+](?![-+=])")
BP_SET = re.compile(r"^\s*cpu\.BP\s*=(?!=)(?P<value>.*)$", re.S)
BP_SNAPSHOT = re.compile(r"\b(?:const\s+)?u16\s+(\w+)\s*=\s*cpu\.BP\s*$")


NOISE = re.compile(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'|"
                   r"^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", re.S | re.M)


def blank(m):
    """A comment or preprocessor line as its line breaks; a literal as it stands."""
    t = m.group(0)
    return t if t[0] in "\"'" else "\n" * t.count("\n")


def strip(raw):
    """The source without comments and preprocessor lines (line numbers kept); a line with the
    own-frame marker keeps a token the scanner sees."""
    lines = raw.split("\n")
    marks = {i: token for i, t in enumerate(lines)
             for marker, token in ((OWN_FRAME_MARKER, "__own_frame__ "),
                                   (CALLER_FRAME_MARKER, "__caller_frame__ "))
             if marker in t}
    out = NOISE.sub(blank, raw).split("\n")
    for i, token in marks.items():
        if i < len(out):
            out[i] = token + out[i]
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


def frame_uses(body, body_line):
    """(uses, calls) of one body as to BP: uses [(line, how, marked)] where it addresses memory
    through BP while BP is still its caller's; calls {name: line} of the functions it calls
    while BP is not a frame it set itself (the first such line)."""
    own, copies, uses, calls = False, set(), [], {}
    for line, st in statements(body, body_line):
        marked = "__caller_frame__" in st
        text = st.replace("__caller_frame__", "").replace("__own_frame__", "")
        if not own:
            m = BP_SNAPSHOT.search(text)
            if m:
                copies.add(m.group(1))
            if BP_USE.search(text):
                uses.append((line, "cpu.BP - n" if "-" in text.split("cpu.BP", 1)[1][:3]
                             else "cpu.BP + n", marked))
            else:
                for v in sorted(copies):
                    if re.search(r"\b" + re.escape(v) + r"\s*[-+](?![-+=])", text):
                        uses.append((line, f"{v} +/- n, {v} a copy of BP", marked))
                        break
            for m in CALLED.finditer(text):
                calls.setdefault(m.group(1), line + text[:m.start()].count("\n"))
        m = BP_SET.match(text)
        if m:
            # BP = SP opens a frame of the body's own; any other value gives BP back.
            own = "cpu.SP" in m.group("value")
    return uses, calls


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
            bp_uses, bp_calls = frame_uses(d["body"], d["body_line"])
            bp_calls.pop(d["name"], None)
            d.update(path=p, game=game, uses=slot_uses(d["body"], d["body_line"]),
                     calls=set(CALLED.findall(d["body"])) - {d["name"]},
                     frames=OWN_FRAME.search(d["body"]) is not None,
                     bp_uses=bp_uses, bp_calls=bp_calls)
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

    bp_memo = {}

    def caller_frame(d, trail):
        """Where a definition, and the helpers it calls while BP is its caller's, address its
        caller's frame through BP: [(path, line, how, marked, via)], via the game function
        (a marked one) it calls without a frame, or None for its own and its helpers' uses."""
        key = id(d)
        if key in bp_memo:
            return bp_memo[key]
        out = [(d["path"], line, how, marked, None) for line, how, marked in d["bp_uses"]]
        for c, call_line in sorted(d["bp_calls"].items()):
            target = c[len("call_"):] if c.startswith("call_") and c[5:] in catalogue else c
            if target in catalogue:
                h = body_of(target)
                if h is None or id(h) in trail:
                    continue
                # A game function passes on only the uses it declares; its other faults are
                # reported where they are.
                for path, line, how, marked, via in caller_frame(h, trail | {id(h)}):
                    if marked and via is None:
                        out.append((d["path"], call_line, f"{how} at "
                                    f"{os.path.relpath(path, root)}:{line}", True, target))
            else:
                h = per_file[d["path"]].get(c) or shared.get(c)
                if h is None or not h["game"] or id(h) in trail:
                    continue
                out += caller_frame(h, trail | {id(h)})
        bp_memo[key] = out
        return out

    lines, faults = [], 0
    for name in sorted(catalogue):
        r = catalogue[name]
        if r["call"] == "int":
            continue
        d = body_of(name)
        if d is None:
            continue
        seen = set()
        for path, line, how, marked, via in caller_frame(d, {id(d)}):
            if via is None and marked:
                continue  # it takes its caller's frame by design: the callers are checked
            what = (f"calls {via} without a frame: {via} uses its caller's frame through BP "
                    f"({how})" if via else f"uses its caller's frame through BP: {how} "
                    f"(unmarked: mark it {CALLER_FRAME_MARKER!r} and give it a frame)")
            if (path, line, via) in seen:
                continue
            seen.add((path, line, via))
            lines.append(f"check_frames: {os.path.relpath(path, root)}:{line}: {name} {what}")
            faults += 1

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
    ap = tool_options.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                   ".."),
                    help="the source tree (default: the folder above tools/, this project's)")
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
        print(f"check_frames: {faults} fault(s): argument slots or a caller's frame used without "
              "a frame; make them framed, or give the frame (docs/catalogue.md)", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
