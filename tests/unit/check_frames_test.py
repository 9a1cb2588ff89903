#!/usr/bin/env python3
"""Checks of tools/check_frames.py: a game function that uses its argument slots without a frame
is reported, whichever way its body reaches them, and the game's own stack habits that are no
use of the slots are not."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
sys.path.insert(0, TOOLS)
import check_frames  # noqa: E402

ROW = "{name:<16} toy  0:0F00:{address:04X}  syn  far  -  w,w  caller  ax  {family}\n"

# name -> (body, whether it uses its slots)
BODIES = {
    "writes_slot": ("mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 6), a);\n    return a;", True),
    "reads_slot": ("return cpu_stack16(4);", True),
    "hands_slot_on": ("return toy_fill(far_make(cpu.SS, static_cast<u16>(cpu.SP + 4)));", True),
    "copies_sp": ("const u16 args = cpu.SP;\n    const u16 b_word = static_cast<u16>(args + 6);\n"
                  "    mem_write16(cpu.SS, b_word, 0);\n    return b;", True),
    "via_helper": ("return poke(4, a);", True),
    "direct_call": ("return writes_slot(a, b);", True),
    "direct_framed": ("crt_call_frame frame({a, b});\n    return writes_slot(a, b);", False),
    "through_wrapper": ("return call_writes_slot(a, b);", False),
    "own_frame": ("const u16 sp = cpu.SP;\n    cpu.SP = static_cast<u16>(sp - 16);\n"
                  "    const u16 frame = cpu.SP;\n    mem_write16(cpu.SS, static_cast<u16>(frame + 2)"
                  ", a);\n    cpu.SP = sp;\n    return b;", False),
    "moves_sp": ("cpu_push16(a);\n    cpu_far_call(0x1000, 0);\n"
                 "    cpu.SP = static_cast<u16>(cpu.SP + 2);\n    return b;", False),
    "marked": ("stack_frame f(8);\n    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 2), a); "
               "// frame: own\n    return b;", False),
    "below_sp": ("return mem_read16(cpu.SS, static_cast<u16>(cpu.SP - 8));", False),
}

SOURCE_HEAD = """// Toys.
#include "toy.h"

namespace {
u16 poke(u16 offset, u16 value) {
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + offset), value);
    return value;
}
} // namespace

"""


TREES = []


def tearDownModule():
    for root in TREES:
        shutil.rmtree(root, ignore_errors=True)


def tree(family):
    """A source tree of one folder with every toy body, all of one family."""
    root = tempfile.mkdtemp()
    TREES.append(root)
    folder = os.path.join(root, "src", "game", "toys")
    os.makedirs(folder)
    with open(os.path.join(folder, "catalogue.txt"), "w") as f:
        for i, name in enumerate(BODIES):
            f.write(ROW.format(name=name, address=0x20 * i, family=family))
    with open(os.path.join(folder, "toy.cpp"), "w") as f:
        f.write(SOURCE_HEAD)
        for name, (body, _) in BODIES.items():
            f.write(f"u16 {name}(u16 a, u16 b) {{\n    {body}\n}}\n\n")
    return root


def reported(lines):
    return {line.split(": ")[2].split(" ")[0] for line in lines}


class CheckFrames(unittest.TestCase):
    def test_unframed_bodies_that_use_their_slots_are_reported(self):
        for family in ("standard", "noverify", "clock", "unnamed"):
            lines, faults = check_frames.check(tree(family))
            want = {name for name, (_, uses) in BODIES.items() if uses}
            self.assertEqual(reported(lines), want, family)
            self.assertEqual(faults, len(want), family)

    def test_framed_and_own_bodies_are_not_faults(self):
        for family in ("framed", "own"):
            lines, faults = check_frames.check(tree(family))
            self.assertEqual((lines, faults), ([], 0), family)

    def test_the_report_names_the_place_and_the_way(self):
        lines, _ = check_frames.check(tree("standard"))
        by_name = {line.split(": ")[2].split(" ")[0]: line for line in lines}
        self.assertIn("src/game/toys/toy.cpp:", by_name["writes_slot"])
        self.assertIn("cpu.SP + n", by_name["writes_slot"])
        self.assertIn("cpu_stack16", by_name["reads_slot"])
        self.assertIn("args + n, args a copy of SP", by_name["copies_sp"])
        self.assertIn("in poke", by_name["via_helper"])
        self.assertIn("in writes_slot, called directly", by_name["direct_call"])

    def test_the_program_fails_on_a_fault_and_passes_the_sound_tree(self):
        tool = os.path.join(TOOLS, "check_frames.py")
        bad = subprocess.run([sys.executable, tool, "--root", tree("standard")],
                             capture_output=True, text=True)
        self.assertEqual(bad.returncode, 1)
        self.assertIn("make them framed", bad.stderr)
        good = subprocess.run([sys.executable, tool, "--root", tree("framed")],
                              capture_output=True, text=True)
        self.assertEqual((good.returncode, good.stdout), (0, ""))


if __name__ == "__main__":
    unittest.main()
