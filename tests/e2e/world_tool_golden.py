#!/usr/bin/env python3
"""Golden runs of the world-making tool: a few (seed, options) each made twice, the two runs
byte-identical, the map file and the preview matching their recorded SHA-256 hashes, the map
file's header 58 x 72 version 4, the villages placed.

usage: world_tool_golden.py MAKE_WORLD WORK_DIR
Set KESTU_REFRESH_GOLDEN=1 to print the hashes of this build instead of checking them.
"""

import hashlib
import os
import re
import struct
import subprocess
import sys

# seed, size, forms, temperature, climate, variety: map file hash, preview hash
CASES = [
    ((1, 1, 1, 1, 1, 1), "96c18b26a1a96690f4d45fae363a4efc9919a20b682106edca44f7f11f60ddd0",
     "e5d3fe9adcbe0b27c581ef481187613818a1239a68c096cdc3ce0b2fa2d0ab62"),
    ((4242, 0, 0, 0, 0, 0), "e444f1a888c0dd506515bc2ab95f982b817cc50576ea497ec0e659622d87267c",
     "7ef8202ce495ef6a7b5d151721d8d5fe7260cb27c07fbda7f731312978a7fdcb"),
    ((65535, 2, 2, 2, 2, 3), "24b980306a7f2d6e76254bf826e590a0f9c0e721086d79e03122c34fe9bed01f",
     "1d309b94fd10a84326afcc005d4026f43b5cfb5fa199996de3e72a2eda49808d"),
]


def run(tool, folder, case, tag):
    map_path = os.path.join(folder, f"world_{tag}.mp")
    png_path = os.path.join(folder, f"world_{tag}.png")
    result = subprocess.run([tool, *map(str, case), map_path, png_path],
                            capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise SystemExit(f"world_tool_golden: {case} exited {result.returncode}: {result.stderr}")
    with open(map_path, "rb") as f:
        map_bytes = f.read()
    with open(png_path, "rb") as f:
        png_bytes = f.read()
    return map_bytes, png_bytes, result.stdout


def main():
    tool, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    refresh = os.environ.get("KESTU_REFRESH_GOLDEN") == "1"
    failures = 0
    for case, map_hash, png_hash in CASES:
        first = run(tool, folder, case, "a")
        second = run(tool, folder, case, "b")
        if first != second:
            print(f"world_tool_golden: {case}: two runs differ")
            failures += 1
            continue
        map_bytes, png_bytes, out = first
        width, height, version = struct.unpack("<HHH", map_bytes[:6])
        if (width, height, version) != (58, 72, 4) or len(map_bytes) != 6 + 3 * 58 * 72:
            print(f"world_tool_golden: {case}: header {width} x {height} v{version}, "
                  f"{len(map_bytes)} bytes")
            failures += 1
        villages = re.search(r"^(\d+) villages, (\d+) units$", out, re.M)
        if villages is None or not 8 < int(villages.group(1)) <= 84:
            print(f"world_tool_golden: {case}: no villages in {out!r}")
            failures += 1
        if "seed word" not in out or out.count("arrives at") != 4:
            print(f"world_tool_golden: {case}: output {out!r}")
            failures += 1
        got = (hashlib.sha256(map_bytes).hexdigest(), hashlib.sha256(png_bytes).hexdigest())
        if refresh:
            print(f"    ({case}, \"{got[0]}\",\n     \"{got[1]}\"),")
        elif got != (map_hash, png_hash):
            print(f"world_tool_golden: {case}: hashes {got} differ from the recorded "
                  f"({map_hash}, {png_hash})")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
