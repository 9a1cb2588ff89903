#!/usr/bin/env python3
"""Generates the glue between game functions, the dispatch table and the x86 side.

Reads the function catalogues (one row per game function, one catalogue per folder of modules,
see docs/catalogue.md) and the module headers that declare the game functions, checks that both
agree, and writes for one program variant:

  glue_<module>.h      entry thunks, call wrappers (call_<name>) and, in the full variant, the
                       verify callbacks, runner stubs and glue flags of the module's functions
  glue_<module>.cpp    their definitions
  glue_dispatch.cpp    the dispatch rows (and, in the standalone variant, the overlay-stub table)

Any disagreement (a declared function without a row, a row without a declaration, a bad field,
two rows at one address) is printed as "gen_glue: file:line: message" and fails the build.
Python 3 standard library only.
"""

import os
import re
import sys

import tool_options

# Sizes of overlays 1 to 31 in paragraphs, as the standalone build places them from B000h.
OVERLAY_SIZES = [
    0x3D1, 0x720, 0x2B2, 0x644, 0x404, 0x316, 0x140, 0x242,
    0x17B, 0x16E, 0x090, 0x4C7, 0x735, 0x2A9, 0x3F4, 0x37D,
    0x112, 0x1E4, 0x15D, 0x2E0, 0x213, 0x2C2, 0x3A0, 0x026,
    0x16A, 0x434, 0x08A, 0x0A3, 0x047, 0x06D, 0x070,
]
RESIDENT_LIMIT = (0xB000 - 0x0110) * 16  # resident code lies below the overlays

WORD_REGS = {"ax": "AX", "bx": "BX", "cx": "CX", "dx": "DX", "si": "SI", "di": "DI",
             "bp": "BP", "ds": "DS", "es": "ES"}
BYTE_REGS = {"al": ("AX", "lo"), "ah": ("AX", "hi"), "bl": ("BX", "lo"), "bh": ("BX", "hi"),
             "cl": ("CX", "lo"), "ch": ("CX", "hi"), "dl": ("DX", "lo"), "dh": ("DX", "hi")}
STACK_WIDTHS = {"w": 2, "b": 2, "x": 2, "d": 4, "p": 4, "s": 8}
RESULTS = ("none", "al", "ax", "dxax", "carry", "flags")
FAMILIES = ("standard", "framed", "noverify", "clock", "unnamed", "own")
CALLS = ("near", "far", "int")
CLOCK_VERIFY_LIMIT = 4000


class GlueError(Exception):
    pass


def fail(where, message):
    raise GlueError(f"{where}: {message}")


# ---------------------------------------------------------------------------------------------
# Headers: every function declared at file scope of a module header is a game function.


def strip_comments_and_preprocessor(text):
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and text[i:].lstrip(" \t").startswith("#"):
            # Preprocessor line, with continuations.
            while i < n:
                j = text.find("\n", i)
                if j < 0:
                    i = n
                    break
                cont = text[i:j].rstrip().endswith("\\")
                out.append("\n")
                i = j + 1
                if not cont:
                    break
            line_start = True
            continue
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            chunk = text[i:n if j < 0 else j + 2]
            out.append("\n" * chunk.count("\n"))
            i = n if j < 0 else j + 2
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
            line_start = False
            continue
        out.append(c)
        line_start = c == "\n" or (line_start and c in " \t")
        i += 1
    return "".join(out)


NOT_GAME_MARKER = "// not a game function"
SKIP_WORDS = ("using", "typedef", "extern", "static_assert", "constexpr", "struct", "enum",
              "class", "union", "template", "static", "inline", "namespace", "friend")
DECL_RE = re.compile(r"^(?P<ret>.*?[\w\*&>\s])(?P<name>[A-Za-z_]\w*)\s*\((?P<params>.*)\)\s*"
                     r"(?:noexcept)?$", re.S)


def split_top(text, sep):
    parts, depth, cur = [], 0, []
    for c in text:
        if c in "(<[":
            depth += 1
        elif c in ")>]":
            depth -= 1
        if c == sep and depth == 0:
            parts.append("".join(cur))
            cur = []
        else:
            cur.append(c)
    parts.append("".join(cur))
    return parts


def parse_header(path):
    """Returns {name: declaration} of the game functions declared in one header."""
    with open(path, encoding="utf-8") as f:
        raw = f.read()
    # Declarations marked "// not a game function" (at the end of their last line, or alone on
    # the line before them) are host-side helpers.
    marker_lines = set()
    for number, text_line in enumerate(raw.split("\n"), 1):
        if NOT_GAME_MARKER in text_line:
            marker_lines.add(number if not text_line.strip().startswith("//") else number + 1)
    text = strip_comments_and_preprocessor(raw)
    decls = {}
    module = os.path.splitext(os.path.basename(path))[0]
    i, n, line = 0, len(text), 1
    stmt, stmt_line, started = [], 1, False
    while i < n:
        c = text[i]
        if c == "{":
            # A block at file scope: a record, an inline body or a namespace. Nothing inside is
            # a game function declaration; a record's declarator runs on to the next ';'.
            head = "".join(stmt).strip()
            depth = 0
            while i < n:
                if text[i] == "{":
                    depth += 1
                elif text[i] == "}":
                    depth -= 1
                    if depth == 0:
                        break
                elif text[i] == "\n":
                    line += 1
                i += 1
            i += 1
            if re.match(r"^(typedef\s+)?(struct|enum|class|union)\b", head):
                while i < n and text[i] != ";":
                    if text[i] == "\n":
                        line += 1
                    i += 1
                i += 1
            stmt, started = [], False
            continue
        if c == ";":
            s = " ".join("".join(stmt).split())
            stmt, started = [], False
            i += 1
            if not s:
                continue
            s = re.sub(r"\[\[[^\]]*\]\]\s*", "", s).strip()
            first = re.match(r"[A-Za-z_]\w*", s)
            if first and first.group(0) in SKIP_WORDS:
                continue
            m = DECL_RE.match(s)
            if not m or "(" in m.group("ret"):
                continue
            where = f"{path}:{stmt_line}"
            name = m.group("name")
            if line in marker_lines or stmt_line in marker_lines:
                continue
            if name in decls:
                fail(where, f"{name} is declared twice (game functions take no overloads)")
            params = []
            ptext = m.group("params").strip()
            if ptext and ptext != "void":
                for p in split_top(ptext, ","):
                    p = " ".join(p.split())
                    if "=" in p:
                        fail(where, f"{name}: game functions take no default arguments")
                    pm = re.match(r"^(?P<type>.*?[\w\*&>\s])(?P<pname>[A-Za-z_]\w*)$", p)
                    if not pm or not pm.group("type").strip():
                        fail(where, f"{name}: every parameter needs a type and a name ('{p}')")
                    params.append((pm.group("type").strip(), pm.group("pname")))
            decls[name] = {"name": name, "ret": " ".join(m.group("ret").split()),
                           "params": params, "where": where, "module": module}
            continue
        if c == "\n":
            line += 1
        if not started and not c.isspace():
            stmt_line = line
            started = True
        stmt.append(c)
        i += 1
    return decls


# ---------------------------------------------------------------------------------------------
# Catalogue


def parse_address(text, where):
    m = re.match(r"^(\d{1,2}):([0-9A-Fa-f]{4}):([0-9A-Fa-f]{4})$", text)
    if not m:
        fail(where, f"address '{text}' is not OVERLAY:SSSS:OOOO (overlay decimal, hex words)")
    overlay, seg, off = int(m.group(1)), int(m.group(2), 16), int(m.group(3), 16)
    if overlay > 31:
        fail(where, f"overlay {overlay} is not 0 (resident) to 31")
    return overlay, seg, off


def address_text(overlay, seg, off):
    return f"{overlay}:{seg:04X}:{off:04X}"


def parse_list(text, allowed, what, where):
    if text == "-":
        return []
    items = text.lower().split(",")
    for it in items:
        if it not in allowed:
            fail(where, f"{what} '{it}' is not one of {', '.join(sorted(allowed))}")
    return items


def parse_catalogue(path):
    rows, stubs, conditions = [], [], []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            where = f"{path}:{number}"
            fields = raw.split("#", 1)[0].split()
            if not fields:
                continue
            if fields[0] == "verify_if":
                if len(fields) != 4 or not re.match(r"^-?\d+$", fields[3]):
                    fail(where, "a condition row is: verify_if <function> <predicate> <number>")
                conditions.append({"name": fields[1], "predicate": fields[2],
                                   "extra": int(fields[3]), "where": where})
                continue
            if fields[0] == "verify_unless":
                if len(fields) != 3:
                    fail(where, "a condition row is: verify_unless <function> <predicate>")
                conditions.append({"name": fields[1], "predicate": fields[2], "extra": None,
                                   "where": where})
                continue
            if fields[0] == "stub":
                if len(fields) != 3 or not fields[1].isdigit():
                    fail(where, "a stub row is: stub <stub address, decimal> <OV:SSSS:OOOO>")
                stubs.append({"address": int(fields[1]),
                              "target": parse_address(fields[2], where), "where": where})
                continue
            if len(fields) != 10:
                fail(where, f"{len(fields)} fields; a row has 10: name module address source "
                            "call regs stack pops result family")
            name, module, addr, source, call, regs, stack, pops, result, family = fields
            if not re.match(r"^[A-Za-z_]\w*$", name):
                fail(where, f"'{name}' is not a function name")
            if source not in ("doc", "syn"):
                fail(where, f"source '{source}' is not doc (documented) or syn (synthetic)")
            if call not in CALLS:
                fail(where, f"call '{call}' is not one of {', '.join(CALLS)}")
            if pops not in ("caller", "callee"):
                fail(where, f"pops '{pops}' is not caller or callee")
            if result not in RESULTS:
                fail(where, f"result '{result}' is not one of {', '.join(RESULTS)}")
            if family not in FAMILIES:
                fail(where, f"family '{family}' is not one of {', '.join(FAMILIES)}")
            reg_items = parse_list(regs, set(WORD_REGS) | set(BYTE_REGS) |
                                   {"dx:ax", "es:bx", "ds:si", "es:di", "dx:bx", "cx:bx"},
                                   "register", where)
            stack_items = parse_list(stack, set(STACK_WIDTHS), "stack width", where)
            rows.append({"name": name, "module": module, "address": parse_address(addr, where),
                         "synthetic": source == "syn", "call": call, "regs": reg_items,
                         "stack": stack_items, "pops": pops, "result": result,
                         "family": family, "where": where})
    by_name = {r["name"]: r for r in rows}
    for c in conditions:
        r, p = by_name.get(c["name"]), by_name.get(c["predicate"])
        if r is None or p is None:
            fail(c["where"], "a condition names two functions of this catalogue")
        if c["extra"] is None:
            # verify_unless: the predicate, asked with the function's first stack word (stack w)
            # or with nothing (stack -), answers non-zero where the call must run unverified.
            first = r["stack"][:1]
            if p["module"] != r["module"] or p["result"] != "ax" or \
                    p["stack"] not in (["w"], []) or (p["stack"] == ["w"] and first != ["w"]):
                fail(c["where"], f"{p['name']} is no predicate of {r['name']}: one of its "
                                 "module, stack w (the function's first word) or -, result ax")
            if r["family"] not in ("standard", "framed"):
                fail(c["where"], f"{r['name']} is not verified")
            r["verify_unless"] = (p["name"], bool(p["stack"]))
            continue
        if p["module"] != r["module"] or p["stack"] != ["w", "w"] or p["result"] != "ax":
            fail(c["where"], f"{p['name']} is no predicate of {r['name']}: one of its module, "
                             "stack w,w, result ax")
        if not r["stack"] or r["stack"][0] != "w" or r["family"] not in ("standard", "framed"):
            fail(c["where"], f"{r['name']} takes no word first on the stack or is not verified")
        r["verify_if"] = (p["name"], c["extra"])
    return rows, stubs


def check_folders(catalogue, rows, header_dirs):
    """With a catalogue per folder, each row lives in the catalogue beside its module's header."""
    if len(header_dirs) == 0:
        return
    folder = os.path.dirname(os.path.abspath(catalogue))
    for r in rows:
        where = header_dirs.get(r["module"])
        if where is not None and where != folder and folder in header_dirs.values():
            fail(r["where"], f"{r['name']} belongs to module {r['module']}, whose header is in "
                             f"{os.path.relpath(where, folder)}: its row goes into the "
                             "catalogue of that folder")


def check(rows, stubs, decls_by_module):
    declared = {}
    for module, decls in decls_by_module.items():
        for name, d in decls.items():
            if name in declared:
                fail(d["where"], f"{name} is also declared at {declared[name]['where']}")
            declared[name] = d
    seen_names, seen_addr = {}, {}
    for r in rows:
        w = r["where"]
        if r["name"] in seen_names:
            fail(w, f"{r['name']} already has a row at {seen_names[r['name']]}")
        seen_names[r["name"]] = w
        if r["address"] in seen_addr:
            fail(w, f"address {address_text(*r['address'])} is also "
                    f"{seen_addr[r['address']]['name']}'s ({seen_addr[r['address']]['where']})")
        seen_addr[r["address"]] = r
        if r["module"] not in decls_by_module:
            fail(w, f"module '{r['module']}' has no header {r['module']}.h")
        d = declared.get(r["name"])
        if d is None:
            fail(w, f"{r['name']} has a row but no declaration in {r['module']}.h")
        if d["module"] != r["module"]:
            fail(w, f"{r['name']} is declared in {d['module']}.h, not {r['module']}.h")
        r["decl"] = d
        for _, pname in d["params"]:
            if pname in ("cpu", "dos_memory") or pname.startswith(("glue_", "unused")):
                fail(d["where"], f"{r['name']}: the parameter name '{pname}' is the glue's own")
        overlay, seg, off = r["address"]
        linear = seg * 16 + off
        if r["synthetic"]:
            limit = RESIDENT_LIMIT if overlay == 0 else OVERLAY_SIZES[overlay - 1] * 16
            if overlay == 0 and linear >= limit or overlay > 0 and linear >= limit:
                fail(w, f"synthetic address {address_text(*r['address'])} lies outside "
                        f"{'the resident code' if overlay == 0 else f'overlay {overlay}'}")
        read = r["regs"] + [s for s in r["stack"] if s != "x"]
        if r["family"] == "own":
            if d["params"]:
                fail(w, f"{r['name']} carries its own glue and reads its own arguments: its "
                        "C function takes no parameters")
        elif len(read) != len(d["params"]):
            fail(w, f"{r['name']}: the row gives {len(read)} argument(s) that the body reads, "
                    f"the declaration {len(d['params'])}")
        if r["call"] == "int" and (r["stack"] or r["result"] in ("carry", "flags")):
            fail(w, f"{r['name']}: an interrupt handler takes no stack arguments and returns "
                    "no carry or flags (its IRET reloads FLAGS)")
        void = d["ret"] == "void" or d["ret"].endswith(" void")
        if r["result"] in ("none", "flags") and not void:
            fail(w, f"{r['name']}: result {r['result']} needs a void function, "
                    f"not '{d['ret']}'")
        if r["result"] not in ("none", "flags") and void:
            fail(w, f"{r['name']}: result {r['result']} needs a function that returns it")
    for name, d in sorted(declared.items()):
        if name not in seen_names:
            fail(d["where"], f"{name} is declared but has no catalogue row")
    for s in stubs:
        if s["target"][0] > 31:
            fail(s["where"], "stub target overlay out of range")


# ---------------------------------------------------------------------------------------------
# Code generation


def ret_type(r):
    return r["decl"]["ret"].replace("[[noreturn]]", "").strip()


def is_far_pointer(type_text):
    return type_text.split()[-1] == "far_pointer"


def return_size(r):
    return {"near": 2, "far": 4, "int": 6}[r["call"]]


def reg_read(reg, ctype):
    if reg in WORD_REGS:
        return f"cpu.{WORD_REGS[reg]}"
    if reg in BYTE_REGS:
        full, half = BYTE_REGS[reg]
        return f"{half}_byte(cpu.{full})"
    hi, lo = reg.split(":")
    if is_far_pointer(ctype):
        return f"far_make(cpu.{WORD_REGS[hi]}, cpu.{WORD_REGS[lo]})"
    return f"((static_cast<u32>(cpu.{WORD_REGS[hi]}) << 16) | cpu.{WORD_REGS[lo]})"


def reg_write(reg, value, ctype):
    if reg in WORD_REGS:
        return [f"cpu.{WORD_REGS[reg]} = static_cast<u16>({value});"]
    if reg in BYTE_REGS:
        full, half = BYTE_REGS[reg]
        return [f"cpu.{full} = with_{half}(cpu.{full}, static_cast<u8>({value}));"]
    hi, lo = reg.split(":")
    if is_far_pointer(ctype):
        return [f"cpu.{WORD_REGS[hi]} = far_segment({value});",
                f"cpu.{WORD_REGS[lo]} = far_offset({value});"]
    return [f"cpu.{WORD_REGS[hi]} = static_cast<u16>(static_cast<u32>({value}) >> 16);",
            f"cpu.{WORD_REGS[lo]} = static_cast<u16>({value});"]


def arguments(r):
    """The wrapper's parameters in order and, for each, how the glue reads or pushes it.

    Register arguments come first, then the stack arguments in memory order (the first at the
    lowest address); the C body takes the same order without the unread words ('x')."""
    params = r["decl"]["params"]
    out, p = [], 0
    for reg in r["regs"]:
        ctype, pname = params[p]
        p += 1
        out.append({"kind": "reg", "reg": reg, "type": ctype, "name": pname, "read": True})
    offset = return_size(r)
    unused = 0
    for width in r["stack"]:
        if width == "x":
            unused += 1
            out.append({"kind": "stack", "width": "x", "type": "u16",
                        "name": f"unused{unused}", "read": False, "offset": offset})
        else:
            ctype, pname = params[p]
            p += 1
            out.append({"kind": "stack", "width": width, "type": ctype, "name": pname,
                        "read": True, "offset": offset})
        offset += STACK_WIDTHS[width]
    return out


def stack_read(a):
    o = a["offset"]
    if a["width"] == "w":
        return f"cpu_stack16({o})"
    if a["width"] == "b":
        return f"lo_byte(cpu_stack16({o}))"
    if a["width"] == "d":
        return f"(cpu_stack16({o}) | (static_cast<u32>(cpu_stack16({o + 2})) << 16))"
    if a["width"] == "s":
        # A surface record passed by value: its four words as they lie in memory.
        return (f"dos_surface_value{{cpu_stack16({o}), cpu_stack16({o + 2}), "
                f"cpu_stack16({o + 4}), cpu_stack16({o + 6})}}")
    if is_far_pointer(a["type"]):
        return f"far_make(cpu_stack16({o + 2}), cpu_stack16({o}))"
    return f"(cpu_stack16({o}) | (static_cast<u32>(cpu_stack16({o + 2})) << 16))"


def stack_push(a):
    v = a["name"]
    if a["width"] in ("w", "x"):
        return [f"cpu_push16(static_cast<u16>({v}));"]
    if a["width"] == "b":
        return [f"cpu_push16(static_cast<u8>({v}));"]
    if a["width"] == "s":
        return [f"cpu_push16({v}.segment);", f"cpu_push16({v}.offset);",
                f"cpu_push16({v}.width);", f"cpu_push16({v}.height);"]
    if is_far_pointer(a["type"]):
        return [f"cpu_push16(far_segment({v}));", f"cpu_push16(far_offset({v}));"]
    return [f"cpu_push16(static_cast<u16>(static_cast<u32>({v}) >> 16));",
            f"cpu_push16(static_cast<u16>({v}));"]


def result_store(r, value):
    """Statements that put the C result into the result registers."""
    res, rt = r["result"], ret_type(r)
    if res == "al":
        return [f"cpu_set_al(static_cast<u8>({value}));"]
    if res == "ax":
        return [f"cpu.AX = static_cast<u16>({value});"]
    if res == "dxax":
        return reg_write("dx:ax", value, rt)
    if res == "carry":
        return [f"cpu_set_carry({value} ? 1 : 0);"]
    return []


def result_register_value(r):
    """The u32 an entry thunk returns: its result register's value."""
    res = r["result"]
    if res == "al":
        return "cpu_al()"
    if res == "dxax":
        return "(static_cast<u32>(cpu.DX) << 16) | cpu.AX"
    if res == "carry":
        return "(cpu_flags() & FLAG_CF) ? 1u : 0u"
    return "cpu.AX"


def result_from_registers(r):
    """The wrapper's C result read back from the registers after the entry thunk ran."""
    res, rt = r["result"], ret_type(r)
    if res == "al":
        return f"static_cast<{rt}>(cpu_al())"
    if res == "ax":
        return f"static_cast<{rt}>(cpu.AX)"
    if res == "dxax":
        if is_far_pointer(rt):
            return "far_make(cpu.DX, cpu.AX)"
        return f"static_cast<{rt}>((static_cast<u32>(cpu.DX) << 16) | cpu.AX)"
    if res == "carry":
        return f"static_cast<{rt}>((cpu_flags() & FLAG_CF) ? 1 : 0)"
    return None


RESULT_KIND = {  # byte, carry, dx, none
    "none": (0, 0, 0, 1), "al": (1, 0, 0, 0), "ax": (0, 0, 0, 0), "dxax": (0, 0, 1, 0),
    "carry": (0, 1, 0, 1), "flags": (0, 0, 0, 1),
}


def wrapper_params(r):
    return ", ".join(f"{a['type']} {a['name']}" for a in arguments(r))


def body_call(r, args, result="r"):
    call = f"{r['name']}({', '.join(args)})"
    if r["result"] in ("none", "flags"):
        return [f"{call};"], None
    return [f"const {ret_type(r)} {result} = {call};"], result


def gen_body_step(r, full):
    """Step 4 of the entry thunk: arguments from the stack, the body, results, the return."""
    lines = []
    args = []
    for i, a in enumerate(arguments(r)):
        if not a["read"]:
            continue
        src = reg_read(a["reg"], a["type"]) if a["kind"] == "reg" else stack_read(a)
        lines.append(f"const {a['type']} a{i} = static_cast<{a['type']}>({src});")
        args.append(f"a{i}")
    call, value = body_call(r, args)
    lines += call
    if value:
        lines += result_store(r, value)
    if full:
        b, c, d, n = RESULT_KIND[r["result"]]
        lines.append(f"result_kind = {{{b}, {c}, {d}, {n}}};")
    if r["call"] == "int":
        lines.append("const u16 frame_flags = cpu_stack16(4);")
        lines.append("cpu.SP = static_cast<u16>(cpu.SP + 6);")
        lines.append("flags_set_word(frame_flags);")
    else:
        pop = return_size(r)
        if r["pops"] == "callee":
            pop += sum(STACK_WIDTHS[s] for s in r["stack"])
        lines.append(f"cpu.SP = static_cast<u16>(cpu.SP + {pop});")
    lines.append(f"return {result_register_value(r)};")
    return lines


def wanted(r, switch):
    """The glue's test of KESTU_ORIGINAL or KESTU_VERIFY for the row. A function at a synthetic
    address has no x86 version there, so no switch selects it; its flags stay 0 (a test may set
    them to run a stand-in at that address)."""
    if r["synthetic"]:
        return "0"
    return f'{switch}_wanted("{r["name"]}")'


def indent(lines, n=1):
    return ["    " * n + line for line in lines]


def gen_function_full(r):
    n, fam = r["name"], r["family"]
    ov, seg, off = r["address"]
    out = [f"// {n}: {address_text(ov, seg, off)}{' (synthetic)' if r['synthetic'] else ''}, "
           f"{r['call']}, regs {','.join(r['regs']) or '-'}, stack {','.join(r['stack']) or '-'}"
           f", {r['pops']} pops, result {r['result']}, {fam}"]
    if fam == "own":
        out.append(f"u32 glue_entry_{n}() {{")
        if r["result"] in ("none", "flags"):
            out += indent([f"{n}();", "return cpu.AX;"])
        else:
            out += indent([f"return static_cast<u32>({n}());"])
        out.append("}")
        return out
    named = fam != "unnamed"
    if named and r["synthetic"]:
        out.append("// No x86 version lies at a synthetic address: no switch selects the function "
                   "(a test may set its flags).")
    if named:
        out.append(f"glue_flag_set glue_flags_{n} = {{-1, -1, -1, 0}};")
    out.append(f"u32 glue_body_{n}() {{")
    out += indent(gen_body_step(r, True))
    out.append("}")
    if named:
        out.append(f"u32 glue_runner_{n}() {{")
        out += indent([f"glue_interp_hook(dispatch_segment({ov}, 0x{seg:04X}), 0x{off:04X});",
                       f"return {result_register_value(r)};"])
        out.append("}")
    # Entry thunk.
    out.append(f"u32 glue_entry_{n}() {{")
    body = []
    if named:
        body += ["if (glue_double_hook) {",
                 f"    if (const entry_thunk d = glue_double_hook(\"{n}\")) return d();",
                 "}",
                 f"glue_flag_set &f = glue_flags_{n};",
                 f"if (f.original < 0) f.original = {wanted(r, 'original')};",
                 f"if (f.original) return glue_runner_{n}();"]
    body.append("glue_poll();")
    if fam in ("standard", "framed", "clock"):
        body.append(f"if (f.verify < 0) f.verify = {wanted(r, 'verify')};")
        if fam == "clock":
            body.append(f"if (f.verify && f.verified_calls < {CLOCK_VERIFY_LIMIT}) {{")
            body.append("    ++f.verified_calls;")
        elif r.get("verify_if"):
            # Compared only where the predicate, asked with the first stack word, allows it.
            pred, extra = r["verify_if"]
            first = stack_read(next(a for a in arguments(r) if a["kind"] == "stack"))
            body.append(f"if (f.verify && {pred}(static_cast<i16>({first}), {extra}) != 0) {{")
        elif r.get("verify_unless"):
            # Left unverified where the predicate says the call would wait for the player.
            pred, with_word = r["verify_unless"]
            asked = ""
            if with_word:
                asked = "static_cast<i16>(" + stack_read(
                    next(a for a in arguments(r) if a["kind"] == "stack")) + ")"
            body.append(f"if (f.verify && {pred}({asked}) == 0) {{")
        else:
            body.append("if (f.verify) {")
        body.append(f"    return glue_verify_hook(\"{n}\", glue_runner_{n}, glue_body_{n});")
        body.append("}")
    body.append(f"return glue_body_{n}();")
    out += indent(body)
    out.append("}")
    if r["call"] == "int":
        return out
    # Call wrapper.
    args = arguments(r)
    out.append(f"{ret_type(r)} call_{n}({wrapper_params(r)}) {{")
    w = ["const u16 glue_saved_sp = cpu.SP;"]
    for a in reversed([a for a in args if a["kind"] == "stack"]):
        w += stack_push(a)
    w += ["cpu_push16(0); // return address"] + (["cpu_push16(0);"] if r["call"] == "far" else [])
    for a in args:
        if a["kind"] == "reg":
            w += reg_write(a["reg"], a["name"], a["type"])
    if named:
        w += [f"glue_flag_set &glue_f = glue_flags_{n};",
              "if (glue_f.route < 0) {",
              ("    glue_f.route = 0;" if r["synthetic"] else
               f"    glue_f.route = ({wanted(r, 'verify')} || {wanted(r, 'original')}) ? 1 : 0;"),
              "}",
              "if (glue_f.route || glue_double_hook) {",
              f"    glue_entry_{n}();"]
        back = result_from_registers(r)
        if back:
            w += [f"    const {ret_type(r)} glue_routed = {back};", "    cpu.SP = glue_saved_sp;",
                  "    return glue_routed;"]
        else:
            w += ["    cpu.SP = glue_saved_sp;", "    return;"]
        w.append("}")
    w.append("glue_poll();")
    call, value = body_call(r, [a["name"] for a in args if a["read"]], "glue_result")
    w += call
    if value:
        w += result_store(r, value)
    w.append("cpu.SP = glue_saved_sp;")
    if value:
        w.append(f"return {value};")
    out += indent(w)
    out.append("}")
    return out


def gen_function_standalone(r):
    n, fam = r["name"], r["family"]
    ov, seg, off = r["address"]
    out = [f"// {n}: {address_text(ov, seg, off)}{' (synthetic)' if r['synthetic'] else ''}"]
    if fam == "own":
        out.append(f"u32 glue_entry_{n}() {{")
        if r["result"] in ("none", "flags"):
            out += indent([f"{n}();", "return cpu.AX;"])
        else:
            out += indent([f"return static_cast<u32>({n}());"])
        out.append("}")
        return out
    out.append(f"u32 glue_entry_{n}() {{")
    out += indent(["glue_poll();"] + gen_body_step(r, False))
    out.append("}")
    if r["call"] == "int":
        return out
    args = arguments(r)
    out.append(f"{ret_type(r)} call_{n}({wrapper_params(r)}) {{")
    w = []
    framed = fam == "framed"
    if framed:
        # The body reads or writes its argument slots: push them as the full build does.
        w.append("const u16 glue_saved_sp = cpu.SP;")
        for a in reversed([a for a in args if a["kind"] == "stack"]):
            w += stack_push(a)
        w += ["cpu_push16(0); // return address"]
        w += ["cpu_push16(0);"] if r["call"] == "far" else []
    for a in args:
        if not a["read"] and not framed:
            w.append(f"(void){a['name']};")
    for a in args:
        if a["kind"] == "reg":
            w += reg_write(a["reg"], a["name"], a["type"])
    w.append("glue_poll();")
    call, value = body_call(r, [a["name"] for a in args if a["read"]], "glue_result")
    w += call
    if value:
        w += result_store(r, value)
    if framed:
        w.append("cpu.SP = glue_saved_sp;")
    if value:
        w.append(f"return {value};")
    out += indent(w)
    out.append("}")
    return out


def gen_module_header(module, rows, full, prefix):
    out = [f"// Generated by tools/gen_glue.py from the function catalogue: do not edit.",
           f"// The glue of the game functions of {module}.h. Call them from other game functions",
           "// through call_<name>; glue_entry_<name> is the entry thunk the dispatch table holds.",
           "#pragma once", "", '#include "dispatch.h"', f'#include "{module}.h"', ""]
    for r in rows:
        n = r["name"]
        out.append(f"u32 glue_entry_{n}();")
        if r["family"] == "own":
            continue
        if r["call"] != "int":
            out.append(f"{ret_type(r)} call_{n}({wrapper_params(r)});")
        if full:
            out.append(f"u32 glue_body_{n}();")
            if r["family"] != "unnamed":
                out.append(f"u32 glue_runner_{n}();")
                out.append(f"extern glue_flag_set glue_flags_{n};")
    return out


def gen_module_source(module, rows, full):
    out = ["// Generated by tools/gen_glue.py from the function catalogue: do not edit.",
           f'#include "glue_{module}.h"', "", '#include "dispatch.h"', ""]
    for r in rows:
        out += (gen_function_full(r) if full else gen_function_standalone(r)) + [""]
    return out


def gen_dispatch(rows, stubs, full, prefix):
    out = ["// Generated by tools/gen_glue.py from the function catalogue: do not edit.",
           '#include "dispatch.h"', ""]
    modules = sorted({r["module"] for r in rows})
    out += [f'#include "glue_{m}.h"' for m in modules] + [""]
    count = len(rows)
    out.append(f"// {count} rows: {{overlay, 0, segment, offset, entry thunk, synthetic, name}}")
    out.append(f"extern const dispatch_entry {prefix}dispatch_entries[{max(count, 1)}] = {{")
    for i, r in enumerate(sorted(rows, key=lambda r: r["name"])):
        ov, seg, off = r["address"]
        out.append(f"    {{{ov}, 0, 0x{seg:04X}, 0x{off:04X}, glue_entry_{r['name']}, "
                   f"{1 if r['synthetic'] else 0}, \"{r['name']}\"}}, // {i:4d}")
    if not rows:
        out.append("    {0, 0, 0, 0, nullptr},")
    out.append("};")
    out.append(f"extern const i32 {prefix}dispatch_entry_count = {count};")
    if full:
        named = sorted(r["name"] for r in rows if r["family"] not in ("own", "unnamed"))
        out.append("")
        out.append(f"// {len(named)} flag sets of the named functions (glue_flags_forget resets them)")
        out.append(f"extern glue_flag_set *const {prefix}glue_flag_sets[{max(len(named), 1)}] = {{")
        out += [f"    &glue_flags_{n}," for n in named]
        if not named:
            out.append("    nullptr,")
        out.append("};")
        out.append(f"extern const i32 {prefix}glue_flag_set_count = {len(named)};")
    if not full:
        out.append("")
        out.append(f"// {len(stubs)} overlay call stubs: {{stub address, overlay, segment, offset}}")
        out.append(f"extern const overlay_stub {prefix}overlay_stub_table[{max(len(stubs), 1)}] = {{")
        for s in stubs:
            ov, seg, off = s["target"]
            out.append(f"    {{{s['address']}, {ov}, 0x{seg:04X}, 0x{off:04X}}},")
        if not stubs:
            out.append("    {0, 0, 0, 0},")
        out.append("};")
        out.append(f"extern const i32 {prefix}overlay_stub_count = {len(stubs)};")
    return out


def write(path, lines):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    text = "\n".join(lines) + "\n"
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    ap = tool_options.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--catalogue", required=True, action="append",
                    help="a catalogue file; give one per folder of modules")
    ap.add_argument("--variant", choices=("full", "standalone"), required=True,
                    help="the program the glue is for")
    ap.add_argument("--out", required=True, help="output folder (generated/<variant>)")
    ap.add_argument("--prefix", default="", help="prefix of the table symbols (tests)")
    ap.add_argument("--check-only", action="store_true", help="check, write nothing")
    ap.add_argument("headers", nargs="+", help="the module headers that declare the functions")
    a = ap.parse_args(argv)
    try:
        decls_by_module, header_dirs = {}, {}
        for h in a.headers:
            module = os.path.splitext(os.path.basename(h))[0]
            if module in decls_by_module:
                fail(h, f"a second header of module '{module}' ({header_dirs[module]})")
            decls_by_module[module] = parse_header(h)
            header_dirs[module] = os.path.dirname(os.path.abspath(h))
        rows, stubs = [], []
        for catalogue in a.catalogue:
            more_rows, more_stubs = parse_catalogue(catalogue)
            check_folders(catalogue, more_rows, header_dirs)
            rows += more_rows
            stubs += more_stubs
        check(rows, stubs, decls_by_module)
    except (GlueError, OSError) as e:
        print(f"gen_glue: {e}", file=sys.stderr)
        return 1
    if a.check_only:
        return 0
    full = a.variant == "full"
    for module in sorted(decls_by_module):
        mrows = sorted((r for r in rows if r["module"] == module), key=lambda r: r["name"])
        write(os.path.join(a.out, f"glue_{module}.h"),
              gen_module_header(module, mrows, full, a.prefix))
        write(os.path.join(a.out, f"glue_{module}.cpp"), gen_module_source(module, mrows, full))
    write(os.path.join(a.out, "glue_dispatch.cpp"), gen_dispatch(rows, stubs, full, a.prefix))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
