#!/usr/bin/env python3
"""Golden runs of the world-making tool: a few (seed, options) each made twice, the two runs
byte-identical, the map file and the preview matching their recorded SHA-256 hashes, the map
file's header 58 x 72 version 4.

usage: world_tool_golden.py MAKE_WORLD WORK_DIR
Set KESTU_REFRESH_GOLDEN=1 to print the hashes of this build instead of checking them.
"""

import hashlib
import os
import struct
import subprocess
import sys

# seed, size, forms, temperature, climate, variety: map file hash, preview hash
CASES = [
    ((1, 1, 1, 1, 1, 1), "b322c1622c958373a3722420e789b9abb10f3edc13896359afecc4d8871c1a40",
     "99c472bba2410e77908c95904b6db8b962ec5ac8c83c96c3715841929730eab1"),
    ((4242, 0, 0, 0, 0, 0), "997d67db83da31254482d7caf5a0d963f6fd623b6b54b02d965ebd19ebc8ecc3",
     "35376d0dfd981d4d991f1f2db7d3ab397700e37fd224a89eaf10e307ffbbd8c4"),
    ((65535, 2, 2, 2, 2, 3), "10398b6f34bccc59007cdd5293baf38e0d7ad15b8c7dd3a5d4345c6f7a1beae1",
     "52c1f4c09d5386758bd11ac6e8c53924ef4f9bb2fba31eec976376dc7465dd3a"),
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
