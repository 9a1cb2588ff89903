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

Usage: check_shown_lines.py [SOURCE_FOLDER]   (default: src beside this tool's folder)
"""

import os
import re
import sys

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
    ("platform/sound/midi_driver.cpp", "kestu: the %s's", "driver_name()"): OWN,
    ("platform/host/script.cpp", "%s: ", "word"): OWN,  # a command of the runner's own, matched
    ("platform/sound/adlib_driver.cpp", "kestu: ", "what"): OWN,
    ("platform/sound/sound_driver.cpp", "", "r->name"): DEBUG,
    ("platform/sound/audio.cpp", "kestu: the sound capture %s ends", "std::strerror(error)"): HOST,
    ("platform/sound/audio.cpp", "", "SDL_GetError()"): HOST,
    ("platform/assets/asset_pack.cpp", "", 'error > 123 ? "unknown error code" : lodepng_error_text(error)'): HOST,
    ("platform/render/renderer_tee.cpp", "", "what"): OWN,
    ("platform/render/renderer.cpp", "", "choice"): OWN,
    ("platform/cpu/placeholder.cpp", "", "name"): DEBUG,
    ("platform/cpu/dispatch.cpp", "", "place"): DEBUG,
    ("platform/cpu/dispatch.cpp", "", "variables[k]"): DEBUG,
    ("platform/cpu/dispatch.cpp", "", "e.name"): DEBUG,
    ("platform/cpu/verify.cpp", "", "r.name"): DEBUG,
    ("platform/cpu/verify.cpp", "", "name"): DEBUG,
    ("platform/cpu/verify.cpp", "", "message.text"): DEBUG,
    ("platform/host/settings.cpp", "kestu: %s is too long a path", "variable"): OWN,
    ("platform/host/settings.cpp", "", "std::strerror(errno)"): HOST,
    ("platform/host/script.cpp", "script: %s:%d: ", "script.path_shown.c_str()"): BUILT,
    ("platform/host/script.cpp", "script: %s: %d line%s", "script.path_shown.c_str()"): BUILT,
    ("platform/host/script.cpp", "", "script.path_shown.c_str()"): BUILT,
    ("platform/host/poll.cpp", "", "slot.name"): DEBUG,
    ("platform/host/poll.cpp", "", 'name ? name : "?"'): DEBUG,
    ("platform/host/host_files.cpp", "kestu: the folder %s cannot be listed", "std::strerror(error)"): HOST,
    ("platform/host/host_main.cpp", "", "text"): OWN,
    ("platform/host/host_main.cpp", "", "SDL_GetError()"): HOST,
    ("platform/video/mpeg_video.cpp", "", "why"): HOST,
    ("game/flow/names.cpp", "kestu: %s.TXT has no section", "open_file"): OWN,
    ("game/flow/names.cpp", "kestu: %s.TXT has no section", "section"): OWN,
    ("game/flow/new_game.cpp", "", "why"): HOST,
    ("game/flow/save_dialogs.cpp", "", "ds_read_string(name, SAVE_NAME_SIZE).c_str()"): OWN,
    ("game/flow/save_dialogs.cpp", "", "why.c_str()"): HOST,
    ("game/flow/save_dialogs.cpp", "", "save"): OWN,
    ("game/flow/save_file.cpp", "", "slot.c_str()"): OWN,
    ("game/flow/save_file.cpp", "", "who.c_str()"): OWN,
    ("game/flow/save_file.cpp", "", "why"): HOST,
    ("game/flow/save_file.cpp", "", "why.c_str()"): HOST,
    ("game/flow/save_file.cpp", "", "ds_read_string(temporary, SAVE_NAME_SIZE + 60).c_str()"): OWN,
    ("game/flow/save_file.cpp", "", "failure.why.c_str()"): HOST,
    ("game/flow/save_file.cpp", "", "slot_text.c_str()"): OWN,
    ("game/flow/save_file.cpp", "", "temporary_text.c_str()"): OWN,
    ("game/flow/save_file.cpp", "", "dos_save_hold_doing()"): OWN,
    ("game/flow/save_file.cpp", "", "unflushed ? unflushed : \"\""): HOST,
    ("game/reports/hall_of_fame.cpp", "", "dos_save_hold_doing()"): OWN,
    ("game/reports/hall_of_fame.cpp", "", "why ? why : \"\""): HOST,
    ("game/reports/hall_of_fame.cpp", "", "unflushed.c_str()"): HOST,
    ("game/reports/hall_of_fame.cpp", "", "written.failed.c_str()"): HOST,
    ("game/reports/hall_of_fame.cpp", "", "written.unflushed.c_str()"): HOST,
    ("game/reports/hall_of_fame.cpp", "", "shown"): OWN,
    ("platform/dos/exe_load.cpp", "", "game_folder_shown().c_str()"): BUILT,
    ("game/flow/game_flow.cpp", "", "what"): OWN,
    ("game/ui/message_text.cpp", "kestu: %s has no section", "in.c_str()"): OWN,
    ("game/ui/message_text.cpp", "kestu: %s has no section", "name.c_str()"): OWN,
    ("game/text/text_file.cpp", "kestu: text cache check", "d.c_str()"): DEBUG,
    ("game/text/text_file.cpp", "kestu: text cache check", "name.c_str()"): OWN,
    ("game/gfx/wide_mode.cpp", "", "screen_picture_name"): OWN,
    ("game/reports/hall_of_fame.cpp", "", "name"): OWN,
    ("game/reports/hall_of_fame.cpp", "", "who.c_str()"): OWN,
    ("game/reports/hall_of_fame.cpp", "", "whose.c_str()"): BUILT,
    ("game/reports/hall_of_fame.cpp", "", "now.unread.c_str()"): HOST,
    ("game/reports/hall_of_fame.cpp", "", "read.unread.c_str()"): HOST,
    ("game/reports/hall_of_fame.cpp", "", "moved.c_str()"): OWN,
    ("trial/trial_output.cpp", "", "ai_nation_name(power)"): OWN,
    ("trial/trial_output.cpp", "", "good_name(good)"): OWN,
    ("trial/trial_output.cpp", "", "reason"): OWN,
    ("trial/trial_output.cpp", "", "season_name(game_header_season())"): OWN,
    ("trial/trial_output.cpp", "", "seconds_text(trial_clock_seconds() - trial_start_seconds).c_str()"): OWN,
    ("trial/trial_output.cpp", "", "std::strerror(errno)"): HOST,
    ("trial/ai_strategy.cpp", "", "variable"): OWN,
    ("trial/ai_strategy.cpp", "", "reason"): OWN,
    ("trial/ai_strategy.cpp", "", "k.name"): DEBUG,
    ("trial/trial.cpp", "", "ai_nation_name(static_cast<u16>(game_header_human_nation()))"): OWN,
    ("trial/trial.cpp", "", "ai_nation_name(n)"): OWN,
    ("trial/trial.cpp", "", "ai_strategy_table[ai_nation_strategy[n]].name"): DEBUG,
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
        yield text.count("\n", 0, m.start()) + 1, m.group(1), text[i:j - 1]


def check(source):
    """The findings (file:line: text) and the entries of KNOWN that matched nothing."""
    findings, used = [], set()
    for folder, _, files in sorted(os.walk(source)):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, source).replace(os.sep, "/")
            with open(path, encoding="utf-8") as f:
                text = strip_comments(f.read())
            for line, printer, arguments in calls(text):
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
                specs = [s for s in SPEC.findall(fmt) if s != "%"]
                values = args[at + 1:]
                for spec, value in zip(specs, values):
                    if spec != "s":
                        continue
                    value = " ".join(value.split())
                    if shown_or_literal(value):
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
    return findings, stale


def main(argv):
    source = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    findings, stale = check(source)
    for f in findings:
        print(f)
    for k in stale:
        print("KNOWN entry that matches no line: %s, %r, %s" % k)
    if findings or stale:
        return 1
    print("shown lines: every %s of a line on the standard error stream checked")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
