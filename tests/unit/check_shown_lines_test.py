#!/usr/bin/env python3
"""Checks of tools/check_shown_lines.py on a toy source tree: a %s of a line on the standard
error stream passes when it is settings_shown(...), a literal, a choice between such, or an
entry of KNOWN for its file and format; any other argument (a path printed as it stands, as in
the emulated DOS's open line) is reported with its line; a stream other than stderr and text in
comments are not read; an entry of KNOWN that matches no line is reported as stale."""

import os
import sys
import tempfile
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
sys.path.insert(0, TOOLS)
import check_shown_lines  # noqa: E402

# (a line of code in a function body, reported)
CASES = [
    ('std::fprintf(stderr, "dos: open %s (%02x) -> %s\\n", settings_shown(name).c_str(), al, f ? "ok" : "not found");', False),
    ('std::fprintf(stderr, "dos: open %s (%02x) -> %s\\n", name, al, f ? "ok" : "not found");', True),
    ('std::fprintf(stderr,\n  "kestu: %s: %s\\n",\n  settings_shown(path).c_str(), std::strerror(errno));', True),
    ('std::fprintf(stderr, "kestu: %s\\n", "a literal");', False),
    ('std::fprintf(stderr, "kestu: %s\\n", flag ? settings_shown(p).c_str() : "none");', False),
    ('std::fprintf(stderr, "kestu: %s\\n", flag ? p : "none");', True),
    ('std::fprintf(stderr, "kestu: %d of %d\\n", a, b);', False),
    ('std::fprintf(out, "kestu: %s\\n", path);', False),
    ('// std::fprintf(stderr, "kestu: %s\\n", path);', False),
    ('refuse("%s: cannot read \\"%s\\"\\n", word, arg);', True),
    ('std::fprintf(stderr, "kestu: the toy %s is known\\n", toy_name);', False),
]


class CheckShownLines(unittest.TestCase):
    def run_case(self, code, known):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "platform"))
            with open(os.path.join(root, "platform", "toy.cpp"), "w") as f:
                f.write("void toy() {\n%s\n}\n" % code)
            saved = check_shown_lines.KNOWN
            check_shown_lines.KNOWN = known
            try:
                return check_shown_lines.check(root)
            finally:
                check_shown_lines.KNOWN = saved

    def test_cases(self):
        known = {("platform/toy.cpp", "kestu: the toy", "toy_name"): check_shown_lines.OWN}
        for code, reported in CASES:
            with self.subTest(code=code):
                findings, _ = self.run_case(code, known)
                self.assertEqual(bool(findings), reported, findings)
                if reported:
                    self.assertTrue(findings[0].startswith("platform/toy.cpp:2:"), findings)

    def test_a_known_entry_that_matches_nothing_is_stale(self):
        known = {("platform/toy.cpp", "kestu: gone", "nothing"): check_shown_lines.OWN}
        findings, stale = self.run_case('std::fprintf(stderr, "kestu: %d\\n", 1);', known)
        self.assertEqual(findings, [])
        self.assertEqual(stale, [("platform/toy.cpp", "kestu: gone", "nothing")])

    def test_a_known_entry_is_for_its_file_and_format_only(self):
        known = {("platform/toy.cpp", "kestu: the toy", "toy_name"): check_shown_lines.OWN}
        findings, _ = self.run_case('std::fprintf(stderr, "dos: open %s\\n", toy_name);', known)
        self.assertEqual(len(findings), 1, findings)


if __name__ == "__main__":
    unittest.main()
