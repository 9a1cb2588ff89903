#!/usr/bin/env python3
"""Every name an AI trial writes is named in docs/trials.md.

Usage: trial_fields_documented.py DOC GOLDEN_FOLDER TRIAL_SOURCE_FOLDER

The names are gathered from what the trial writes and from the code that writes it:
- every object key of the golden results.json, timeline.json and map.json (the unit tests keep
  these files equal to what the code writes) and every column of the golden timeline.csv;
- every JSON key in the format strings of trial_output.cpp (keys that the golden files do not
  show, such as "partial");
- the goods' and the unit types' names of trial_output.cpp, the knobs' and strategies' names
  of ai_strategy.cpp and the powers' names (keys and values of results.json, though a game
  shows only some of them).
A name counts as named when the document holds it in backticks: `name`. A timeline.csv column
of a power, england_gold for instance, is named by `<power>_gold`.
"""
import csv
import json
import os
import re
import sys

POWERS = ("england", "france", "spain", "netherlands")


def json_keys(value, keys):
    if isinstance(value, dict):
        for key, item in value.items():
            keys.add(key)
            json_keys(item, keys)
    elif isinstance(value, list):
        for item in value:
            json_keys(item, keys)


def array_names(source, start):
    """The quoted names of the C array whose definition begins with start."""
    at = source.index(start)
    body = source[at:source.index("};", at)]
    return re.findall(r'"([a-z_][a-z0-9_]*)"', body)


def table_names(source, start):
    """The first quoted name of each row {"name", ...} of the table that begins with start."""
    at = source.index(start)
    body = source[at:source.index("}};", at)]
    return re.findall(r'\{"([a-z_][a-z0-9_]*)",', body)


def gathered_names(golden, trial_source):
    names = {}  # name -> where it comes from

    def add(found, where):
        for name in found:
            names.setdefault(name, where)

    for file in ("results.json", "timeline.json", "map.json"):
        keys = set()
        with open(os.path.join(golden, file), encoding="ascii") as f:
            json_keys(json.load(f), keys)
        add(sorted(keys), file)
    with open(os.path.join(golden, "timeline.csv"), newline="", encoding="ascii") as f:
        header = next(csv.reader(f))
    columns = []
    for column in header:
        power = next((p for p in POWERS if column.startswith(p + "_")), None)
        columns.append("<power>_" + column[len(power) + 1:] if power else column)
    add(columns, "timeline.csv")

    with open(os.path.join(trial_source, "trial_output.cpp"), encoding="utf-8") as f:
        output = f.read()
    add(re.findall(r'\\"([a-z_][a-z0-9_]*)\\":', output), "trial_output.cpp")
    add(array_names(output, "good_names[TRIAL_GOODS] = {"), "trial_output.cpp goods")
    add(array_names(output, "unit_names[TRIAL_UNIT_TYPES] = {"), "trial_output.cpp unit types")

    with open(os.path.join(trial_source, "ai_strategy.cpp"), encoding="utf-8") as f:
        strategy = f.read()
    knobs = table_names(strategy, "ai_knob_table = {{")
    strategies = table_names(strategy, "ai_strategy_table = {{")
    assert len(knobs) == 19, knobs
    assert len(strategies) == 4, strategies
    add(knobs, "ai_strategy.cpp knobs")
    add(strategies, "ai_strategy.cpp strategies")
    add(array_names(strategy, "nation_names[AI_NATIONS] = {"), "ai_strategy.cpp powers")
    return names


def main():
    doc_path, golden, trial_source = sys.argv[1:4]
    with open(doc_path, encoding="utf-8") as f:
        documented = set(re.findall(r"`([^`\n]+)`", f.read()))
    names = gathered_names(golden, trial_source)
    # The gathering itself must find the files' names, or the check checks nothing.
    for expected in ("trade_volume_by_cargo", "<power>_gold", "partial", "muskets",
                     "man_o_war", "tax_tolerance", "coastal"):
        assert expected in names, expected
    missing = sorted((where, name) for name, where in names.items() if name not in documented)
    for where, name in missing:
        print("not named in %s: `%s` (%s)" % (doc_path, name, where))
    print("%d names, %d not named" % (len(names), len(missing)))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
