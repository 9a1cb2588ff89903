#!/usr/bin/env python3
"""Checks of tools/gen_glue.py: the build must fail on a catalogue that disagrees with the
headers, and the header reader must find exactly the game functions."""

import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                    "gen_glue.py")

HEADER = """// A module.
#pragma once
#include "machine.h"

constexpr u16 THING_OFFSET = 0x1234;
struct thing_record {
    u16 a; // not a function(void);
};
enum thing_kind : u8 { THING_A, THING_B };
inline u16 thing_field(u16 t) {
    return mem_read16(0, t);
}
extern i32 thing_count;
using thing_hook = void (*)();
namespace thing_host {
u16 host_helper(u16 a);
}
u16 thing_helper(u16 a); // not a game function
// not a game function
void thing_other_helper();

u16 thing_count_all(u16 kind,
                    u16 owner);
[[noreturn]] void thing_quit();
far_pointer thing_at(u16 index);
"""

ROWS = """
thing_count_all  thing  0:0100:0010  syn  far  ax,dx  -    caller  ax    standard
thing_quit       thing  3:0000:0020  doc  far  -      x    caller  none  noverify
thing_at         thing  0:0100:0030  syn  far  -      w,x  caller  dxax  standard
"""


class GenGlue(unittest.TestCase):
    def run_tool(self, rows, header=HEADER, variant="full"):
        with tempfile.TemporaryDirectory() as d:
            h = os.path.join(d, "thing.h")
            c = os.path.join(d, "catalogue.txt")
            with open(h, "w") as f:
                f.write(header)
            with open(c, "w") as f:
                f.write(rows)
            p = subprocess.run([sys.executable, TOOL, "--catalogue", c, "--variant", variant,
                                "--out", os.path.join(d, "out"), h],
                               capture_output=True, text=True)
            files = {}
            if p.returncode == 0:
                out = os.path.join(d, "out")
                for name in os.listdir(out):
                    with open(os.path.join(out, name)) as f:
                        files[name] = f.read()
            return p.returncode, p.stderr, files

    def expect_failure(self, rows, message, header=HEADER):
        code, err, _ = self.run_tool(rows, header)
        self.assertEqual(code, 1, err)
        self.assertIn(message, err)
        self.assertTrue(err.startswith("gen_glue: "), err)

    def test_good_catalogue(self):
        for variant in ("full", "standalone"):
            code, err, files = self.run_tool(ROWS, variant=variant)
            self.assertEqual(code, 0, err)
            self.assertIn("call_thing_count_all(u16 kind, u16 owner)", files["glue_thing.h"])
            self.assertIn("call_thing_at(u16 index, u16 unused1)", files["glue_thing.h"])
            self.assertNotIn("helper", files["glue_thing.h"])
            self.assertIn('{3, 0, 0x0000, 0x0020, glue_entry_thing_quit, 0, "thing_quit"}',
                          files["glue_dispatch.cpp"])
            self.assertIn('{0, 0, 0x0100, 0x0030, glue_entry_thing_at, 1, "thing_at"}',
                          files["glue_dispatch.cpp"])
            self.assertEqual("overlay_stub_table" in files["glue_dispatch.cpp"],
                             variant == "standalone")

    def test_switches_select_only_documented_addresses(self):
        # A function at a synthetic address has no x86 version: its glue never asks the switches
        # (its flags stay 0); a documented one's glue does.
        code, err, files = self.run_tool(ROWS)
        self.assertEqual(code, 0, err)
        glue = files["glue_thing.cpp"]
        self.assertIn('original_wanted("thing_quit")', glue)
        for name in ("thing_at", "thing_count_all"):
            with self.subTest(name):
                self.assertNotIn(f'_wanted("{name}")', glue)
        self.assertIn("if (f.original < 0) f.original = 0;", glue)
        self.assertIn("if (f.verify < 0) f.verify = 0;", glue)
        self.assertIn("glue_f.route = 0;", glue)

    def test_declared_function_without_row(self):
        rows = "\n".join(ROWS.strip().splitlines()[:2])
        self.expect_failure(rows, "thing.h:25: thing_at is declared but has no catalogue row")

    def test_row_without_function(self):
        self.expect_failure(ROWS + "thing_gone thing 0:0100:0040 syn far - - caller ax standard",
                            "thing_gone has a row but no declaration in thing.h")

    def test_row_of_an_unknown_module(self):
        self.expect_failure(ROWS + "thing_gone other 0:0100:0040 syn far - - caller ax standard",
                            "module 'other' has no header other.h")

    def test_two_rows_at_one_address(self):
        self.expect_failure(ROWS.replace("0:0100:0030", "0:0100:0010"),
                            "address 0:0100:0010 is also")

    def test_argument_count_must_match(self):
        self.expect_failure(ROWS.replace("ax,dx", "ax"),
                            "the row gives 1 argument(s) that the body reads, the declaration 2")

    def test_synthetic_address_inside_its_overlay(self):
        self.expect_failure(ROWS.replace("3:0000:0020  doc", "11:0090:0000  syn"),
                            "lies outside overlay 11")

    def test_result_needs_a_matching_return(self):
        self.expect_failure(ROWS.replace("none  noverify", "ax    noverify"),
                            "result ax needs a function that returns it")

    def test_bad_fields(self):
        cases = [("caller  ax    standard", "caller  ax    fancy", "family 'fancy'"),
                 ("syn  far  ax,dx", "syn  far  ax,qx", "register 'qx'"),
                 ("-      x    caller", "-      q    caller", "stack width 'q'"),
                 ("0:0100:0010", "0:100:10", "is not OVERLAY:SSSS:OOOO"),
                 ("0:0100:0010", "32:0100:0010", "overlay 32"),
                 ("syn  far  ax,dx  -", "syn  far  ax,dx", "9 fields; a row has 10")]
        for old, new, message in cases:
            with self.subTest(message):
                self.expect_failure(ROWS.replace(old, new, 1), message)

    def test_verify_condition(self):
        # A condition row: the thunk verifies only when the predicate allows it.
        header = HEADER + "void thing_work(i16 thing);\nu16 thing_ready(i16 thing, i16 extra);\n"
        rows = ROWS + ("thing_work   thing  0:0100:0040  syn  far  -  w    caller  none  standard\n"
                       "thing_ready  thing  0:0100:0050  syn  far  -  w,w  caller  ax    standard\n")
        code, err, files = self.run_tool(rows + "verify_if thing_work thing_ready 2\n", header)
        self.assertEqual(code, 0, err)
        self.assertIn("if (f.verify && thing_ready(static_cast<i16>(cpu_stack16(4)), 2) != 0) {",
                      files["glue_thing.cpp"])
        for bad, message in [("verify_if thing_work thing_ready", "a condition row is"),
                             ("verify_if thing_work thing_gone 2", "names two functions"),
                             ("verify_if thing_work thing_at 2", "is no predicate"),
                             ("verify_if thing_quit thing_ready 2", "takes no word first")]:
            with self.subTest(bad):
                self.expect_failure(rows + bad + "\n", message, header)

    def test_verify_unless_condition(self):
        # The opposite condition: the thunk verifies only when the predicate answers 0, asked
        # with the function's first word or with nothing.
        header = HEADER + ("void thing_work(i16 thing);\nu16 thing_waits(i16 thing);\n"
                           "void thing_click();\nu16 thing_click_waits();\n")
        rows = ROWS + (
            "thing_work        thing  0:0100:0040  syn  far  -  w  caller  none  standard\n"
            "thing_waits       thing  0:0100:0050  syn  far  -  w  caller  ax    standard\n"
            "thing_click       thing  0:0100:0060  syn  far  -  -  caller  none  standard\n"
            "thing_click_waits thing  0:0100:0070  syn  far  -  -  caller  ax    standard\n")
        conditions = ("verify_unless thing_work thing_waits\n"
                      "verify_unless thing_click thing_click_waits\n")
        code, err, files = self.run_tool(rows + conditions, header)
        self.assertEqual(code, 0, err)
        self.assertIn("if (f.verify && thing_waits(static_cast<i16>(cpu_stack16(4))) == 0) {",
                      files["glue_thing.cpp"])
        self.assertIn("if (f.verify && thing_click_waits() == 0) {", files["glue_thing.cpp"])
        for bad, message in [("verify_unless thing_work", "a condition row is"),
                             ("verify_unless thing_click thing_waits", "is no predicate"),
                             ("verify_unless thing_work thing_gone", "names two functions")]:
            with self.subTest(bad):
                self.expect_failure(rows + bad + "\n", message, header)

    def test_overloads_and_defaults_refused(self):
        self.expect_failure(ROWS, "declared twice", HEADER + "u16 thing_at(u16 a, u16 b);\n")
        self.expect_failure(ROWS, "no default arguments", HEADER + "u16 thing_x(u16 a = 0);\n")

    def test_catalogue_per_folder(self):
        # Two folders, each with its module header and its catalogue: rows are read from both,
        # and a row filed in the other folder's catalogue is refused.
        other = "u16 other_get(u16 a);\n"
        other_row = "other_get  other  0:0100:0050  syn  far  ax  -  caller  ax  standard\n"
        with tempfile.TemporaryDirectory() as d:
            for folder in ("a", "b"):
                os.mkdir(os.path.join(d, folder))
            ha, hb = os.path.join(d, "a", "thing.h"), os.path.join(d, "b", "other.h")
            ca, cb = os.path.join(d, "a", "catalogue.txt"), os.path.join(d, "b", "catalogue.txt")
            for path, text in ((ha, HEADER), (hb, other)):
                with open(path, "w") as f:
                    f.write(text)

            def run(rows_a, rows_b):
                for path, text in ((ca, rows_a), (cb, rows_b)):
                    with open(path, "w") as f:
                        f.write(text)
                return subprocess.run([sys.executable, TOOL, "--catalogue", ca, "--catalogue",
                                       cb, "--variant", "full", "--out", os.path.join(d, "out"),
                                       ha, hb], capture_output=True, text=True)

            p = run(ROWS, other_row)
            self.assertEqual(p.returncode, 0, p.stderr)
            self.assertIn("call_other_get", open(os.path.join(d, "out", "glue_other.h")).read())
            p = run(ROWS + other_row, "")
            self.assertEqual(p.returncode, 1)
            self.assertIn("its row goes into the catalogue of that folder", p.stderr)


if __name__ == "__main__":
    unittest.main()
