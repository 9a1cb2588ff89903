#!/usr/bin/env python3
"""Every line the programs write to the standard error stream shows a text that came from the
user or from a file through settings_shown, which writes its control bytes as \\xNN: an escape
never reaches the terminal and a newline never splits the line.

The check reads every call that writes a line to the standard error stream in src/
(std::fprintf(stderr, ...) and the printf-like helpers below) and looks at each argument of a
%s. It passes when the argument is settings_shown(...), a string literal or a choice between
literals; else the argument must be in KNOWN below, with why it can carry no such text (the
host's reason for a failure, a name the program makes itself, a text already built with
settings_shown). A new line that prints a path, a file's name or a file's text raw fails the
check until it shows it; an entry of KNOWN that matches nothing fails too.

A text built by a helper is not taken on trust: when a %s argument is a call of a function
defined in the source folder, or a local variable that such a call builds, the check reads the
helper's return expressions (and the variable's assignments) and applies the same rule to each
part of them: the literals, settings_shown(...), std::to_string(...) and the choices between
them that a text is joined from, the helper's own parameters as the call gives them, and the
further helpers they call. A helper whose text cannot be seen through that way must be named in
HELPERS with why it can carry no user's or file's text; KNOWN does not cover a line whose text a
helper builds. An entry of HELPERS that no line reaches fails the check too.

A field of a record (failure.why, written.failed, r->name) is not taken on trust either: the check
follows every assignment to a field of that name in the file (x.why = ..., x.why += ...,
x.why.append(...)) and every brace list that makes a record of a struct of the file declaring it
({a, b}, S v{a, b}, v = {a, b}, and return {a, b} in a function that returns S), judging the
field's element, and applies the same rule to each. A field whose words cannot be followed that
way must be named in FIELDS by its file, the type its object is declared as and its name, with
why it can carry no user's or file's text: a field of the same name in another struct is followed
all the same, so words put into it raw fail the check. KNOWN does not cover a field. An entry of
FIELDS that no line reaches fails the check too.

Usage: check_shown_lines.py [SOURCE_FOLDER]   (default: src beside this tool's folder)
"""

import os
import re
import sys

import tool_options

USAGE = """usage: check_shown_lines.py [SOURCE_FOLDER]
Checks that every line the programs write to the standard error stream shows a user's or a
file's text through settings_shown (SOURCE_FOLDER: src beside this tool's folder when not
given); prints what fails the check and ends with status 1 then."""

# Calls that write one line to the standard error stream: the name, and the index of the
# format among the arguments (for fprintf, the stream must be stderr).
PRINTERS = {
    "fprintf": 1,
    "refuse": 0,  # the script runner's refused line (script.cpp)
}
# (files_driver_trace shows its whole line through settings_shown, so its calls are not read.)

# Why a %s argument that is not shown can carry no text of the user's or of a file:
HOST = "the host's or a library's own reason for a failure"
OWN = "a name or word the program makes itself (a fixed table, the game's own file names)"
BUILT = "a text built with settings_shown where the user's or a file's words go in"
DEBUG = "a name of the program's own code (functions, knobs, variables) in a developer's line"

# (file under src, the start of the format, the argument) -> why it is not shown.
KNOWN = {
    ("platform/host/script.cpp", "%s: ", "word"): OWN,  # a command of the runner's own, matched
    # A shot's or a pointer picture's refused name: the command, the file's role and its ending
    # are literals of the runner (shot_path's callers).
    ("platform/host/script.cpp", "%s: the name has", "command"): OWN,
    ("platform/host/script.cpp", "%s: the name has", "what"): OWN,
    ("platform/host/script.cpp", "%s: the name has", "longest_suffix"): OWN,
    ("platform/sound/adlib_driver.cpp", "kestu: ", "what"): OWN,
    ("platform/sound/audio.cpp", "", "std::strerror(error)"): HOST,
    ("platform/sound/audio.cpp", "", "SDL_GetError()"): HOST,
    ("platform/assets/asset_pack.cpp", "", 'error > 123 ? "unknown error code" : lodepng_error_text(error)'): HOST,
    ("platform/render/renderer_tee.cpp", "", "what"): OWN,
    ("platform/cpu/placeholder.cpp", "", "name"): DEBUG,
    ("platform/cpu/dispatch.cpp", "", "place"): DEBUG,
    ("platform/cpu/dispatch.cpp", "", "variables[k]"): DEBUG,
    ("platform/cpu/verify.cpp", "", "name"): DEBUG,
    ("platform/host/settings.cpp", "kestu: %s is too long a path", "variable"): OWN,
    ("platform/host/settings.cpp", "kestu: cannot look into %s, the %s folder", "variable"): OWN,
    ("platform/host/settings.cpp", "", "std::strerror(error)"): HOST,
    ("platform/host/script.cpp", "cannot write %s, %s%s", "why"): HOST,  # strerror or a literal
    ("platform/host/script.cpp", "", "std::strerror(folder_error)"): HOST,
    ("platform/host/script.cpp", "", "std::strerror(read_error)"): HOST,
    ("platform/host/script.cpp", "", "std::strerror(f.error)"): HOST,
    ("platform/host/trace.cpp", "", "role"): OWN,  # a literal of each caller's
    ("platform/host/trace.cpp", "", "std::strerror(error)"): HOST,
    ("platform/assets/asset_pack.cpp", "", "std::strerror(error)"): HOST,
    ("platform/cpu/interp.cpp", "", "std::strerror(error)"): HOST,
    ("platform/cpu/machine_run.cpp", "", "std::strerror(error)"): HOST,
    ("platform/cpu/verify.cpp", "", "std::strerror(error)"): HOST,
    ("platform/dos/ports.cpp", "", "std::strerror(error)"): HOST,
    ("platform/dos/exe_load.cpp", "", "std::strerror(ENOENT)"): HOST,
    ("platform/host/host_files.cpp", "kestu: the folder %s%s cannot be listed", "std::strerror(error)"): HOST,
    ("platform/host/host_main.cpp", "", "text"): OWN,
    ("platform/host/host_main.cpp", "", "SDL_GetError()"): HOST,
    ("game/flow/names.cpp", "kestu: %s.TXT has no section", "open_file"): OWN,
    ("game/flow/names.cpp", "kestu: %s.TXT has no section", "section"): OWN,
    ("game/flow/save_file.cpp", "", "why.c_str()"): HOST,
    ("game/flow/game_flow.cpp", "", "what"): OWN,
    ("game/text/text_file.cpp", "kestu: text cache check", "name.c_str()"): OWN,
    ("game/gfx/wide_mode.cpp", "", "screen_picture_name"): OWN,
    ("trial/trial_output.cpp", "", "reason"): OWN,
    ("trial/trial_output.cpp", "", "std::strerror(error)"): HOST,
    ("trial/ai_strategy.cpp", "", "variable"): OWN,
    ("trial/ai_strategy.cpp", "", "reason"): OWN,
    ("trial/trial.cpp", "", "ai_strategy_table[ai_nation_strategy[n]].name"): DEBUG,
}

# (file under src, the helper's name) -> why its text can carry no user's or file's text, for
# the helpers whose return expressions the check cannot see through.
HELPERS = {
    # the host's reason or a fixed text, and a temporary file's path shown with settings_shown
    ("platform/host/host_files.cpp", "host_whole_said"): HOST,
    ("platform/dos/dos.cpp", "dos_host_error_text"): HOST,  # strerror, or how the path stands
    ("platform/dos/dos.cpp", "dos_folder_unflushed_text"): HOST,
    # the host's reason, or how the file's header ended (header_fault): a member it keeps
    ("game/flow/save_file.cpp", "save_file_unread_reason"): HOST,
    # the host's reason, or how the file's blocks or records stand, in the program's own words
    ("game/flow/save_file.cpp", "save_file_load_fault"): HOST,
    # the hall's own file names (HALLFAME.DAT, .TMP, .BAK) and the host's reason
    ("game/reports/hall_of_fame.cpp", "unread_said"): HOST,
    ("platform/cpu/verify.cpp", "verify_compared_name"): DEBUG,
    ("game/text/text_file.cpp", "machine_difference"): DEBUG,
    ("platform/sound/midi_driver.cpp", "driver_name"): OWN,  # the sound-driver table's name
    # "the first argument", "KESTU_GAME" or the program's own words for a folder found or made
    ("platform/host/settings.cpp", "game_folder_source"): OWN,
    # each link's target through settings_shown, joined with the program's own words
    ("platform/host/settings.cpp", "links_to_nothing"): BUILT,
    # strerror, or "not a regular file" for a pipe or device refused
    ("platform/host/host_files.cpp", "host_open_reason"): HOST,
    ("trial/ai_strategy.cpp", "ai_nation_name"): OWN,
    ("trial/trial_output.cpp", "good_name"): OWN,
    ("trial/trial_output.cpp", "seconds_text"): OWN,  # a number written out
}

# (file under src, the type its object is declared as, the field's name) -> why its words can
# carry no user's or file's text, for the fields whose assignments and brace lists the check
# cannot follow to shown words. Only that field of that type is trusted: a field of the same name
# in another struct (the hall's hall_look.why, a failure's why) is followed to its words.
FIELDS = {
    ("platform/cpu/dispatch.cpp", "dispatch_entry", "name"): DEBUG,  # the catalogue's rows
    ("platform/cpu/verify.cpp", "verify_record", "name"): DEBUG,
    ("platform/cpu/verify.cpp", "message_text", "text"): DEBUG,  # the verifier's message
    ("platform/host/poll.cpp", "profile_slot_record", "name"): DEBUG,
    ("platform/sound/sound_driver.cpp", "sound_driver_record", "name"): DEBUG,
    ("trial/ai_strategy.cpp", "ai_knob", "name"): DEBUG,  # a knob's name
}

LITERAL = r'"(?:[^"\\]|\\.)*"'
# A literal, or a choice between literals (with any condition).
LITERAL_ONLY = re.compile(r"^(?:%s\s*)+$|^[^\"?]*\?\s*(?:%s\s*)+:\s*(?:%s\s*)+$" % (LITERAL, LITERAL, LITERAL))
SPEC = re.compile(r"%[-+ #0]*(?:\d+|\*)?(?:\.(?:\d+|\*))?(?:hh|h|ll|l|z|j|t|L)?([a-zA-Z%])")


def shown_or_literal(value):
    """Whether the value is settings_shown(...), a literal, or a choice between such."""
    if value.startswith("settings_shown(") or LITERAL_ONLY.match(value):
        return True
    choice = re.match(r"^[^\"?]*\?(.*)$", value)
    if not choice:
        return False
    branches = top_level_split(choice.group(1), ":")
    return len(branches) == 2 and all(
        b.startswith("settings_shown(") or re.fullmatch(r"(?:%s\s*)+" % LITERAL, b) for b in branches)


def top_level_split(text, mark):
    """The parts of text between its top-level marks (a "::" is no mark), stripped."""
    out, depth, current, i = [], 0, [], 0
    while i < len(text):
        c = text[i]
        if c in "\"'":
            j = i + 1
            while text[j] != c:
                j += 2 if text[j] == "\\" else 1
            current.append(text[i:j + 1])
            i = j + 1
            continue
        if text.startswith("::", i):
            current.append("::")
            i += 2
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        if c == mark and depth == 0:
            out.append("".join(current).strip())
            current = []
        else:
            current.append(c)
        i += 1
    out.append("".join(current).strip())
    return out


def strip_comments(text):
    """The text with its comments blanked (strings and line numbers kept)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def split_arguments(text):
    """The top-level arguments of a call's argument text."""
    parts = top_level_split(text, ",")
    return [] if parts == [""] else parts


def calls(text):
    """(line, printer, argument text) of each call of a printer."""
    names = "|".join(PRINTERS)
    for m in re.finditer(r"(?<![\w.>])(?:std::)?(%s)\s*\(" % names, text):
        # A declaration or definition of the helper itself is no call.
        before = text[max(0, m.start() - 40):m.start()]
        if re.search(r"\b(?:void|bool|int)\s*$", before) or re.search(r"\]\]\s*(?:void|bool)?\s*$", before):
            continue
        i, depth = m.end(), 1
        j = i
        while depth:
            c = text[j]
            if c in "\"'":
                k = j + 1
                while text[k] != c:
                    k += 2 if text[k] == "\\" else 1
                j = k + 1
                continue
            depth += c == "("
            depth -= c == ")"
            j += 1
        yield text.count("\n", 0, m.start()) + 1, m.group(1), text[i:j - 1], m.start()


# Words that stand before a "(" without being a function's name.
KEYWORDS = {"if", "for", "while", "switch", "return", "catch", "sizeof", "alignof", "decltype",
            "static_assert", "else", "do", "new", "delete", "throw", "case", "alignas", "noexcept"}
# How deep the check follows helpers and variables before it gives up on a text.
DEPTH_MOST = 16


def blank_strings(text):
    """The text with the insides of its string and character literals blanked, same length: the
    brackets and semicolons left are the code's own (a digit separator is no quote)."""
    out, i, n = list(text), 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            for k in range(i + 1, min(j, n)):
                if out[k] != "\n":
                    out[k] = " "
            i = j + 1
        else:
            i += 1
    return "".join(out)


def closer(blank, at):
    """The index of the bracket that closes the one at `at` (in blanked text)."""
    depth = 0
    for j in range(at, len(blank)):
        if blank[j] in "([{":
            depth += 1
        elif blank[j] in ")]}":
            depth -= 1
            if depth == 0:
                return j
    return len(blank) - 1


def statement_end(blank, at, limit, comma=False):
    """The index of the ";" (or unmatched closer, or with `comma` a top-level ",": the next
    name of a declaration) that ends the statement starting at `at`."""
    depth = 0
    for j in range(at, limit):
        c = blank[j]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                return j
            depth -= 1
        elif (c == ";" or (comma and c == ",")) and depth == 0:
            return j
    return limit


def parameter_name(parameter):
    """The name of a function's parameter ("const std::string &s = x" -> "s"), or None."""
    parameter = top_level_split(parameter, "=")[0]
    parameter = re.sub(r"\[[^\]]*\]\s*$", "", parameter).strip()
    words = re.findall(r"\w+", parameter)
    return words[-1] if len(words) > 1 else None


class SourceFile:
    """One file of the source folder, with its comments stripped and its literals blanked."""

    def __init__(self, relative, text):
        self.relative, self.text, self.blank = relative, text, blank_strings(text)


class Function:
    """A function defined in the source folder: its file, parameters and body."""

    def __init__(self, source, name, parameters, body, end, result=None):
        self.source, self.name, self.parameters = source, name, parameters
        self.body, self.end, self.result = body, end, result

    def returns(self):
        """(expression, where) of each of its return statements."""
        b = self.source.blank
        for m in re.finditer(r"\breturn\b", b[self.body:self.end]):
            at = self.body + m.end()
            stop = statement_end(b, at, self.end)
            yield self.source.text[at:stop].strip(), at


DEFINITION = re.compile(r"(?<![\w.>:~])((?:\w+::)*)(\w+)\s*\(")
AFTER_PARAMETERS = re.compile(r"\s*(?:(?:const|noexcept|override|final)\s*|->\s*[\w:<>,\s\*&]+?\s*)*\{")


def definitions(source):
    """The functions the file defines."""
    b, out = source.blank, []
    for m in DEFINITION.finditer(b):
        name = m.group(2)
        if name in KEYWORDS:
            continue
        before = b[max(0, m.start() - 200):m.start()].rstrip()
        if not before or not (before[-1].isalnum() or before[-1] in "_*&>"):
            continue
        word = re.search(r"(\w+)\W*$", before)
        if word and word.group(1) in KEYWORDS:
            continue
        close = closer(b, m.end() - 1)
        after = AFTER_PARAMETERS.match(b, close + 1)
        if not after:
            continue
        body = after.end() - 1
        parameters = [parameter_name(p) for p in split_arguments(source.text[m.end():close])]
        result = word.group(1) if word else None
        out.append(Function(source, name, parameters, body, closer(b, body), result))
    return out


# A field of a record: the object (names, indices, calls) and the field's name.
MEMBER = re.compile(r"^([\w:]+(?:\([^()]*\)|\[[^\[\]]*\])*(?:\s*(?:\.|->)\s*\w+(?:\([^()]*\)|\[[^\[\]]*\])*)*)"
                    r"\s*(?:\.|->)\s*(\w+)$")


def struct_fields(source):
    """{struct name: [its data members' names in order]} of the structs the file declares."""
    b, out = source.blank, {}
    for m in re.finditer(r"\bstruct\s+(\w+)\s*\{", b):
        close = closer(b, m.end() - 1)
        members, depth, start = [], 0, m.end()
        for j in range(m.end(), close):
            c = b[j]
            if c in "([{":
                depth += 1
            elif c in ")]}":
                depth -= 1
            elif c == ";" and depth == 0:
                statement = b[start:j]
                start = j + 1
                # A data member: no function's parameters before its initialiser.
                head = top_level_split(statement, "=")[0]
                head = re.sub(r"\{[^{}]*\}\s*$", "", head).strip()
                if "(" in head or not head or re.match(r"\s*(?:using|typedef|static|enum|struct)\b", head):
                    continue
                for part in top_level_split(head, ","):
                    name = re.search(r"(\w+)\s*(?:\[[^\]]*\])?\s*$", part)
                    if name:
                        members.append(name.group(1))
        out[m.group(1)] = members
    return out


class Verdict:
    """What the check makes of a text: seen through to shown words and literals (ok), whether a
    helper of the source folder builds it, and else the part it cannot see through."""

    def __init__(self, ok, helper=False, bad=None, via=()):
        self.ok, self.helper, self.bad, self.via = ok, helper, bad, tuple(via)


def joined_verdict(verdicts):
    helper = any(v.helper for v in verdicts)
    for v in verdicts:
        if not v.ok:
            return Verdict(False, helper, v.bad, v.via)
    return Verdict(True, helper)


class Context:
    """Where a text is judged: the function it stands in (up to `limit`) and what that
    function's parameters are in the call being followed (None: not known)."""

    def __init__(self, source, start, limit, arguments=None):
        self.source, self.start, self.limit, self.arguments = source, start, limit, arguments

    def before(self, limit):
        return Context(self.source, self.start, limit, self.arguments)


class Judge:
    """Judges the %s arguments of the lines, following helpers, local variables and fields."""

    def __init__(self, functions, helpers, fields=None):
        self.functions, self.helpers, self.used = functions, helpers, set()
        self.fields = fields or {}
        self.following = set()

    def enclosing(self, source, at):
        """A context for text at `at` in the file: the innermost function around it."""
        inner = [f for fs in self.functions.values() for f in fs
                 if f.source is source and f.body <= at < f.end]
        start = max((f.body for f in inner), default=0)
        return Context(source, start, at)

    @staticmethod
    def declared_type(source, expression, at):
        """The type that the object of a field access is declared as before `at` (its last name:
        a struct of any file, or the element type of the array a range-for's auto walks), or None
        when the check cannot tell."""
        names = re.findall(r"\w+", re.sub(r"(?:\.|->)\s*\w+\s*$", "", expression))
        if not names or not re.fullmatch(r"\w+", names[-1]):
            return None
        b, last = source.blank[:at], None
        word = re.escape(names[-1])
        for m in re.finditer(r"\b(\w+)\s*[&*]?\s*(?:const\s+)?(?:[&*]\s*)?\b%s\s*([;={(,):\[])" % word, b):
            kind = m.group(1)
            if kind in KEYWORDS or kind in ("return", "const"):
                continue
            if kind == "auto" and m.group(2) == ":":
                walked = re.match(r"\s*(\w+)", b[m.end():])
                element = walked and re.search(
                    r"\b(\w+)\s+(?:const\s+)?\b%s\s*\[" % re.escape(walked.group(1)), source.blank)
                kind = element.group(1) if element else None
            last = kind
        return last

    @staticmethod
    def object_type(source, expression, at, structs):
        """The struct of the file that the object of a field access is declared as (its last
        name, declared before `at`), or None when the check cannot tell."""
        names = re.findall(r"\w+", re.sub(r"(?:\.|->)\s*\w+\s*$", "", expression))
        if not names:
            return None
        last = None
        for m in re.finditer(r"\b(\w+)\s*[&*]?\s*(?:const\s+)?\b%s\s*[;={(,):\[]" % re.escape(names[-1]),
                             source.blank[:at]):
            if m.group(1) in structs:
                last = m.group(1)
        return last

    def judge_field(self, field, expression, context, depth):
        """Follows every assignment to a field of that name in the file and every brace list
        that makes a record of a struct declaring it (only those of the object's struct and of
        objects of that struct, when the check can tell its struct)."""
        source = context.source
        key = (source.relative, self.declared_type(source, expression, context.limit), field)
        if key in self.fields:
            self.used.add(key)
            return Verdict(True)
        key = (source.relative, field)
        if key in self.following:
            return Verdict(True)  # its other assignments decide
        self.following.add(key)
        try:
            b, text, verdicts = source.blank, source.text, []
            word = re.escape(field)
            structs = struct_fields(source)
            own = self.object_type(source, expression, context.limit, structs)

            def same_struct(m):
                if own is None:
                    return True
                start = m.start()
                while start > 0 and (b[start - 1].isalnum() or b[start - 1] in "_.->[]() "):
                    start -= 1
                other = self.object_type(source, b[start:m.start()] + ".x", m.start(), structs)
                return other is None or other == own

            for m in re.finditer(r"(?:\.|->)\s*%s\s*(\+?=)(?!=)" % word, b):
                if not same_struct(m):
                    continue
                stop = statement_end(b, m.end(), len(b))
                verdicts.append(self.judge(text[m.end():stop], self.enclosing(source, m.start()),
                                           depth + 1))
            for m in re.finditer(r"(?:\.|->)\s*%s\s*\.\s*(?:append|assign|insert)\s*\(" % word, b):
                if not same_struct(m):
                    continue
                verdicts.append(self.judge(text[m.end():closer(b, m.end() - 1)],
                                           self.enclosing(source, m.start()), depth + 1))
            for struct, members in structs.items():
                if field not in members or (own is not None and struct != own):
                    continue
                k = members.index(field)
                s_word = re.escape(struct)
                variables = set(re.findall(r"\b%s\s*[&*]?\s+(\w+)\s*[;={]" % s_word, b))
                lists = [m.end() - 1 for m in re.finditer(
                    r"(?<!struct )\b%s\s*(?:\w+\s*)?(?:=\s*)?\{" % s_word, b)]
                for v in variables:
                    lists += [m.end() - 1 for m in re.finditer(
                        r"(?<![\w.>])%s\s*=\s*\{" % re.escape(v), b)]
                    lists += [m.end() - 1 for m in re.finditer(
                        r"(?:\.|->)\s*%s\s*=\s*\{" % re.escape(v), b)]
                for f in [f for fs in self.functions.values() for f in fs]:
                    if f.source is source and f.result == struct:
                        lists += [f.body + m.end() - 1 for m in re.finditer(
                            r"\breturn\s*\{", b[f.body:f.end])]
                for at in sorted(set(lists)):
                    inner = split_arguments(text[at + 1:closer(b, at)])
                    if inner and inner[0].startswith("."):
                        continue  # designated: its .field = ... is an assignment above
                    if len(inner) > k:
                        verdicts.append(self.judge(inner[k], self.enclosing(source, at), depth + 1))
            if not verdicts:
                return Verdict(False, bad="the field %s" % expression)
            v = joined_verdict(verdicts)
            if not v.ok:
                return Verdict(False, v.helper, v.bad, ("the field %s (%s)" % (field, source.relative),) + v.via)
            return v
        finally:
            self.following.discard(key)

    def judge(self, expression, context, depth=0):
        e = " ".join(expression.split())
        while e.startswith("(") and closer(blank_strings(e), 0) == len(e) - 1:
            e = e[1:-1].strip()
        if depth > DEPTH_MOST:
            return Verdict(False, bad=e)
        # A character, no text (nullptr, an empty string) or a number written out.
        if shown_or_literal(e) or re.fullmatch(r"'(?:[^'\\]|\\.)+'|nullptr|\{\}", e):
            return Verdict(True)
        b = blank_strings(e)
        question = top_level_mark(b, "?")
        if question >= 0:
            branches = top_level_split(e[question + 1:], ":")
            return joined_verdict([self.judge(branches[0], context, depth + 1),
                                   self.judge(":".join(branches[1:]), context, depth + 1)])
        terms = top_level_split(e, "+")
        if len(terms) > 1:
            return joined_verdict([self.judge(t, context, depth + 1) for t in terms])
        for suffix in (".c_str()", ".data()"):
            if e.endswith(suffix):
                return self.judge(e[:-len(suffix)], context, depth + 1)
        if re.fullmatch(r"std::to_string\s*\(.*\)", e):
            return Verdict(True)
        made = re.fullmatch(r"std::string\s*[({](.*)[)}]", e)
        if made:
            if not made.group(1).strip():
                return Verdict(True)
            return self.judge(made.group(1), context, depth + 1)
        member = MEMBER.match(e)
        if member and not re.fullmatch(r"[\w:]+", e):
            v = self.judge_field(member.group(2), e, context, depth)
            return Verdict(v.ok, True, v.bad, v.via)
        call = re.match(r"((?:\w+::)*)(\w+)\s*\(", e)
        if call and closer(b, call.end() - 1) == len(e) - 1 and call.group(1) != "std::":
            return self.judge_call(call.group(2), split_arguments(e[call.end():-1]), context, depth)
        if re.fullmatch(r"\w+", e):
            return self.judge_variable(e, context, depth)
        return Verdict(False, bad=e)

    def judge_call(self, name, arguments, context, depth):
        here = [f for f in self.functions.get(name, []) if f.source is context.source]
        candidates = here or self.functions.get(name, [])
        if not candidates:
            return Verdict(False, bad="%s(...)" % name)
        verdicts = []
        for f in candidates:
            key = (f.source.relative, name)
            if key in self.helpers:
                self.used.add(key)
                verdicts.append(Verdict(True, True))
                continue
            bound = {p: (a, context) for p, a in zip(f.parameters, arguments) if p}
            results = [self.judge(r, Context(f.source, f.body, at, bound), depth + 1)
                       for r, at in f.returns()]
            if not results:
                results = [Verdict(False, bad="%s(...)" % name)]
            v = joined_verdict(results)
            via = () if v.ok else ("%s (%s)" % (name, f.source.relative),) + v.via
            verdicts.append(Verdict(v.ok, True, v.bad, via))
        return joined_verdict(verdicts)

    def judge_variable(self, name, context, depth):
        if context.arguments is not None and name in context.arguments:
            argument, caller = context.arguments[name]
            return self.judge(argument, caller, depth + 1)
        source = context.source
        b, text = source.blank, source.text
        region = b[context.start:context.limit]
        word = re.escape(name)
        # Passed by address to be filled: its words cannot be followed.
        if re.search(r"[(,]\s*&\s*%s\b(?!\s*[.\[])" % word, region):
            return Verdict(False, bad=name)
        found, verdicts = False, []
        for m in re.finditer(r"(?<![\w.>])%s\s*(\+?=)(?!=)" % word, region):
            at = context.start + m.end()
            found = True
            stop = statement_end(b, at, context.limit, comma=True)
            # Its earlier words are those before this assignment.
            earlier = context.before(context.start + m.start())
            verdicts.append(self.judge(text[at:stop], earlier, depth + 1))
        for m in re.finditer(r"[\w>*&]\s*[*&]?\s*(?<![\w.>])%s\s*([({])" % word, region):
            preceding = re.search(r"(\w+)\W*$", region[max(0, m.start() - 40):m.start() + 1])
            if preceding and preceding.group(1) in KEYWORDS:
                continue
            at = context.start + m.end()
            found = True
            earlier = context.before(context.start + m.start())
            verdicts.append(self.judge(text[at:closer(b, at - 1)], earlier, depth + 1))
        for m in re.finditer(r"(?<![\w.>])%s\s*\.\s*(?:append|assign|insert)\s*\(" % word, region):
            at = context.start + m.end()
            found = True
            earlier = context.before(context.start + m.start())
            verdicts.append(self.judge(text[at:closer(b, at - 1)], earlier, depth + 1))
        if not found:
            return Verdict(False, bad=name)
        return joined_verdict(verdicts)


def top_level_mark(blank, mark):
    """The index of the first top-level mark in blanked text ("::" is no mark), or -1."""
    depth = 0
    for i, c in enumerate(blank):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == mark and depth == 0:
            return i
    return -1


def read_sources(source):
    """The .cpp and .h files under the folder, in a steady order."""
    out = []
    for folder, _, files in sorted(os.walk(source)):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, source).replace(os.sep, "/")
            with open(path, encoding="utf-8") as f:
                out.append(SourceFile(relative, strip_comments(f.read())))
    return out


def check(source):
    """The findings (file:line: text) and the entries of KNOWN and HELPERS that matched
    nothing."""
    findings, used = [], set()
    sources = read_sources(source)
    functions = {}
    for s in sources:
        for f in definitions(s):
            functions.setdefault(f.name, []).append(f)
    judge = Judge(functions, HELPERS, FIELDS)
    for s in sources:
        relative, text = s.relative, s.text
        enclosing = [f for fs in functions.values() for f in fs if f.source is s]
        for line, printer, arguments, position in calls(text):
            args = split_arguments(arguments)
            at = PRINTERS[printer]
            if printer == "fprintf":
                if not args or args[0] != "stderr":
                    continue
            if len(args) <= at:
                continue
            fmt = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', args[at]))
            if not re.fullmatch(r"\s*(?:%s\s*)+" % LITERAL, args[at]):
                findings.append("%s:%d: a format that is no literal: %s" % (relative, line, args[at]))
                continue
            inner = [f for f in enclosing if f.body <= position < f.end]
            start = max((f.body for f in inner), default=0)
            context = Context(s, start, position)
            specs = [x for x in SPEC.findall(fmt) if x != "%"]
            values = args[at + 1:]
            for spec, value in zip(specs, values):
                if spec != "s":
                    continue
                value = " ".join(value.split())
                if shown_or_literal(value):
                    continue
                verdict = judge.judge(value, context)
                if verdict.ok:
                    continue
                if verdict.helper:
                    findings.append(
                        '%s:%d: "%s": %s is built by %s, which gives %s as it stands; show it with '
                        "settings_shown, or name the helper in HELPERS (a field in FIELDS) with why "
                        "it can carry no user's or file's text"
                        % (relative, line, fmt, value, " -> ".join(verdict.via), verdict.bad))
                    continue
                key = None
                for k in KNOWN:
                    if k[0] == relative and k[2] == value and fmt.startswith(k[1]):
                        if key is None or len(k[1]) > len(key[1]):
                            key = k
                if key is not None:
                    used.add(key)
                    continue
                findings.append(
                    '%s:%d: "%s": %s is printed as it stands; show it with settings_shown, '
                    "or name it in KNOWN with why it can carry no user's or file's text"
                    % (relative, line, fmt, value))
    stale = sorted(k for k in KNOWN if k not in used)
    stale += sorted(k for k in HELPERS if k not in judge.used)
    stale += sorted(("field",) + k for k in FIELDS if k not in judge.used)
    return findings, stale


def main(argv):
    status = tool_options.answer("check_shown_lines.py", argv[1:], USAGE)
    if status is not None:
        return status
    source = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    findings, stale = check(source)
    for f in findings:
        print(f)
    for k in stale:
        if k[0] == "field":
            print("FIELDS entry that no line reaches: %s, %s, %s" % k[1:])
        elif len(k) == 3:
            print("KNOWN entry that matches no line: %s, %r, %s" % k)
        else:
            print("HELPERS entry that no line reaches: %s, %s" % k)
    if findings or stale:
        return 1
    print("shown lines: every %s of a line on the standard error stream checked")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
