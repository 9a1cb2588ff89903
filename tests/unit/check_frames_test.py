#!/usr/bin/env python3
"""Checks of tools/check_frames.py: a game function that uses its argument slots without a frame
is reported, whichever way its body reaches them, and the game's own stack habits that are no
use of the slots are not; a caller that gives no frame to a body keeping its locals in its
caller's frame through BP is reported, and one that gives it a frame is not."""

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


# Bodies that use their caller's frame through BP, and their callers: name -> (body, what the
# report says of it: None, or the words that its line holds).
BP_BODIES = {
    # Takes its caller's frame by design, as the colony's turn does: not a fault itself.
    "turn": ("const u16 text = static_cast<u16>(cpu.BP - 94); // frame: caller's\n"
             "    mem_write16(cpu.SS, text, a);\n    return b;", None),
    "turn_unmarked": ("mem_write16(cpu.SS, static_cast<u16>(cpu.BP - 12), a);\n    return b;",
                      "uses its caller's frame through BP: cpu.BP - n (unmarked"),
    "bp_copy": ("const u16 bp = cpu.BP;\n    mem_write16(cpu.SS, static_cast<u16>(bp - 4), a);\n"
                "    return b;", "bp +/- n, bp a copy of BP (unmarked"),
    "via_helper_use": ("return takes_frame(a);", None),
    # The colony-turn fault: a power's turn that calls it with BP as it stands.
    "nation_turn": ("for (u16 c = 0; c < a; ++c)\n        call_turn(c, b);\n    return b;",
                    "calls turn without a frame"),
    "direct": ("return turn(a, b);", "calls turn without a frame"),
    "helper_call": ("return calls_turn(a, b);", "calls turn without a frame"),
    "helper_taker": ("return call_via_helper_use(a, b);", "calls via_helper_use without a frame"),
    "after_restore": ("cpu_push16(cpu.BP);\n    cpu.BP = cpu.SP;\n    call_turn(a, b);\n"
                      "    cpu.BP = cpu_pop16();\n    return call_turn(a, b);",
                      "calls turn without a frame"),
    "with_frame": ("cpu_push16(cpu.BP);\n    cpu.BP = cpu.SP;\n"
                   "    cpu.SP = static_cast<u16>(cpu.SP - 304);\n"
                   "    const u16 r = call_turn(a, b);\n"
                   "    cpu.SP = cpu.BP;\n    cpu.BP = cpu_pop16();\n    return r;", None),
    "framed_helper": ("cpu_push16(cpu.BP);\n    cpu.BP = cpu.SP;\n"
                      "    const u16 r = calls_turn(a, b);\n"
                      "    cpu.BP = cpu_pop16();\n    return r;", None),
    "saves_bp": ("cpu_push16(cpu.BP);\n    mem_write16(cpu.SS, 0x100, cpu.BP);\n"
                 "    cpu.BP = cpu_pop16();\n    return a;", None),
    # A caller of a faulty caller is not reported again.
    "calls_nation_turn": ("return call_nation_turn(a, b);", None),
    "own_frame_use": ("cpu_push16(cpu.BP);\n    cpu.BP = cpu.SP;\n"
                      "    mem_write16(cpu.SS, static_cast<u16>(cpu.BP - 2), a);\n"
                      "    cpu.BP = cpu_pop16();\n    return b;", None),
}

BP_HEAD = """// Toys.
#include "toy.h"

namespace {
u16 takes_frame(u16 value) {
    mem_write16(cpu.SS, static_cast<u16>(cpu.BP - 8), value); // frame: caller's
    return value;
}
u16 calls_turn(u16 a, u16 b) {
    return call_turn(a, b);
}
} // namespace

"""


def bp_tree():
    """A source tree of one folder with the toys that use BP, all of family standard."""
    root = tempfile.mkdtemp()
    TREES.append(root)
    folder = os.path.join(root, "src", "game", "toys")
    os.makedirs(folder)
    with open(os.path.join(folder, "catalogue.txt"), "w") as f:
        for i, name in enumerate(BP_BODIES):
            f.write(ROW.format(name=name, address=0x20 * i, family="standard"))
    with open(os.path.join(folder, "toy.cpp"), "w") as f:
        f.write(BP_HEAD)
        for name, (body, _) in BP_BODIES.items():
            f.write(f"u16 {name}(u16 a, u16 b) {{\n    {body}\n}}\n\n")
    return root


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

    def test_callers_that_give_no_frame_to_a_body_using_theirs_are_reported(self):
        lines, faults = check_frames.check(bp_tree())
        by_name = {}
        for line in lines:
            by_name.setdefault(line.split(": ")[2].split(" ")[0], []).append(line)
        want = {name for name, (_, says) in BP_BODIES.items() if says}
        self.assertEqual(set(by_name), want)
        self.assertEqual(faults, len(lines))
        for name in want:
            for line in by_name[name]:
                self.assertIn(BP_BODIES[name][1], line, name)
        # The report names the line of the call, and where the callee uses the frame.
        self.assertEqual(len(by_name["after_restore"]), 1)
        self.assertIn("toy.cpp:", by_name["nation_turn"][0])
        self.assertIn("at src/game/toys/toy.cpp:", by_name["nation_turn"][0])

    def test_the_colony_turn_called_without_its_frame_is_caught(self):
        # The tree as it stands passes; with a power's turn that calls the colony's turn as it
        # once did, without the frame, the check fails and names the call.
        root = tempfile.mkdtemp()
        TREES.append(root)
        shutil.copytree(os.path.join(TOOLS, "..", "src"), os.path.join(root, "src"))
        self.assertEqual(check_frames.check(root), ([], 0))
        path = os.path.join(root, "src", "game", "europe", "nation_turn.cpp")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("call_colony_process_turn_with_frame(c)", text)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace("call_colony_process_turn_with_frame(c)",
                                 "call_colony_process_turn(c)"))
        lines, faults = check_frames.check(root)
        self.assertEqual(faults, 1)
        self.assertIn("nation_turn.cpp:", lines[0])
        self.assertIn("nation_process_turn calls colony_process_turn without a frame", lines[0])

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
