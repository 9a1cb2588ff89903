#!/usr/bin/env python3
"""Loads the AI trial's four output files with Python's strict json and csv readers.

Usage: trial_outputs_check.py FOLDER
"""
import csv
import json
import sys


def main():
    folder = sys.argv[1]
    with open(folder + "/timeline.csv", newline="", encoding="ascii") as f:
        rows = list(csv.reader(f, strict=True))
    width = len(rows[0])
    assert width == 43, width
    assert all(len(row) == width for row in rows), "ragged CSV"
    for row in rows[1:]:
        [int(cell) for cell in row]
    for name in ("timeline.json", "map.json", "results.json"):
        with open(folder + "/" + name, encoding="ascii") as f:
            # strict: no control characters inside strings; every constant must be valid JSON.
            json.loads(f.read(), strict=True,
                       parse_constant=lambda c: sys.exit(name + ": " + c))
    timeline = json.load(open(folder + "/timeline.json", encoding="ascii"))
    assert [s["turn"] for s in timeline] == [int(r[0]) for r in rows[1:]]
    results = json.load(open(folder + "/results.json", encoding="ascii"))
    assert set(results["nations"]) == {"england", "france", "spain", "netherlands"}
    print("trial outputs load:", folder)


if __name__ == "__main__":
    main()
