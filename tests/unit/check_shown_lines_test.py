#!/usr/bin/env python3
"""Checks of tools/check_shown_lines.py on a toy source tree: a %s of a line on the standard
error stream passes when it is settings_shown(...), a literal, a choice between such, or an
entry of KNOWN for its file and format; any other argument (a path printed as it stands, as in
the emulated DOS's open line) is reported with its line; a stream other than stderr and text in
comments are not read; an entry of KNOWN that matches no line is reported as stale. A text that
a helper of the source folder builds is seen through: a raw name inside the helper's return
fails the line whatever KNOWN says, a helper that shows it passes, and a helper named in HELPERS
passes (an entry that no line reaches is stale). A field of a record is followed to its
assignments and brace lists, of the object's struct only: a raw name appended to it fails the
line whatever KNOWN says, and a field named in FIELDS by its file, its object's type and its name
passes (an entry no line reaches is stale), while a field of the same name in another struct is
followed all the same: a raw name put into it fails its line."""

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


def check_tree(files, known, helpers, fields=None):
    """The checker's findings and stale entries for a toy source folder of the given files
    (name under platform/ -> text), with the given KNOWN, HELPERS and FIELDS."""
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "platform"))
        for name, text in files.items():
            with open(os.path.join(root, "platform", name), "w") as f:
                f.write(text)
        saved = check_shown_lines.KNOWN, check_shown_lines.HELPERS, check_shown_lines.FIELDS
        check_shown_lines.KNOWN, check_shown_lines.HELPERS = known, helpers
        check_shown_lines.FIELDS = fields or {}
        try:
            return check_shown_lines.check(root)
        finally:
            check_shown_lines.KNOWN, check_shown_lines.HELPERS, check_shown_lines.FIELDS = saved


class CheckShownLines(unittest.TestCase):
    def run_case(self, code, known):
        return check_tree({"toy.cpp": "void toy() {\n%s\n}\n" % code}, known, {})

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


# Helpers of the toy source folder: a leader's name read from a table, places built around it
# raw and shown, a season from literals, a quoting helper that gives back its parameter.
HELPER_SOURCE = """
const char *leader_name(int i) { return leaders[i]; }
std::string place_named(int i) {
    return "the place of " + std::string(leader_name(i)) + " (rating " + std::to_string(i) + "%)";
}
std::string place_shown(int i) {
    return "the place of " + settings_shown(leader_name(i)) + " (rating " + std::to_string(i) + "%)";
}
const char *season_name(int s) {
    if (s < 0) return "?";
    return s == 0 ? "spring" : "autumn";
}
std::string quoted(const std::string &text) { return "'" + text + "'"; }
"""

# (a function body's lines, reported): %s arguments built by the helpers above.
HELPER_CASES = [
    ('const std::string whose = place_named(1);\nstd::fprintf(stderr, "kestu: %s is recorded\\n", whose.c_str());', True),
    ('std::fprintf(stderr, "kestu: %s is recorded\\n", place_named(1).c_str());', True),
    ('const std::string whose = place_shown(1);\nstd::fprintf(stderr, "kestu: %s is recorded\\n", whose.c_str());', False),
    ('std::fprintf(stderr, "kestu: %s is recorded\\n", place_shown(2).c_str());', False),
    ('std::fprintf(stderr, "kestu: in %s\\n", season_name(s));', False),
    ('std::fprintf(stderr, "kestu: %s\\n", quoted(settings_shown(path)).c_str());', False),
    ('std::fprintf(stderr, "kestu: %s\\n", quoted(path).c_str());', True),
    ('std::string said = "by ";\nsaid += leader_name(0);\nstd::fprintf(stderr, "kestu: %s\\n", said.c_str());', True),
    ('std::string said = "by ";\nsaid += season_name(0);\nstd::fprintf(stderr, "kestu: %s\\n", said.c_str());', False),
    ('std::fprintf(stderr, "kestu: %s\\n", leader_name(3));', True),
]


class HelpersAreSeenThrough(unittest.TestCase):
    def run_case(self, code, known, helpers):
        toy = "void toy(const char *path, int s) {\n%s\n}\n" % code
        return check_tree({"names.cpp": HELPER_SOURCE, "toy.cpp": toy}, known, helpers)

    def test_cases(self):
        # KNOWN names the line's argument as built with settings_shown: the helpers decide all
        # the same.
        known = {("platform/toy.cpp", "", "whose.c_str()"): check_shown_lines.BUILT}
        for code, reported in HELPER_CASES:
            with self.subTest(code=code):
                findings, _ = self.run_case(code, known, {})
                self.assertEqual(bool(findings), reported, findings)

    def test_the_finding_names_the_helpers_and_the_raw_part(self):
        findings, _ = self.run_case(HELPER_CASES[0][0], {}, {})
        self.assertEqual(len(findings), 1, findings)
        self.assertTrue(findings[0].startswith("platform/toy.cpp:3:"), findings)
        self.assertIn("place_named (platform/names.cpp) -> leader_name (platform/names.cpp)", findings[0])
        self.assertIn("leaders[i]", findings[0])

    def test_a_helper_named_in_helpers_passes_and_an_unreached_one_is_stale(self):
        helpers = {("platform/names.cpp", "leader_name"): check_shown_lines.OWN,
                   ("platform/names.cpp", "gone"): check_shown_lines.OWN}
        findings, stale = self.run_case(HELPER_CASES[0][0], {}, helpers)
        self.assertEqual(findings, [])
        self.assertEqual(stale, [("platform/names.cpp", "gone")])


# Records whose fields a line prints: a failure's words built by the program, a note that also
# carries a raw name, and a record made by a brace list.
FIELD_SOURCE = """
struct failure { int file = 0; std::string why; };
struct note { std::string name; std::string why; };
struct look { bool found = false; std::string why; };
std::string reason() { return std::strerror(errno); }
void fail(failure &f, const char *path) {
    f.why = settings_shown(path) + " could not be opened: " + reason();
}
void noted(note &n, const char *path) { n.why = path; }
look looked(const char *path, bool raw) {
    if (raw) return {true, std::string(path)};
    return {false, "could not be read: " + reason()};
}
"""

# (a function body's lines, reported): %s arguments that are fields of the records above.
FIELD_CASES = [
    # Followed to its assignments, of its own struct only (the note's raw why is no failure's):
    # shown words and a helper's literal text.
    ('failure f;\nfail(f, path);\nstd::fprintf(stderr, "kestu: %s\\n", f.why.c_str());', False),
    # A raw name appended to the field fails the line, whatever struct it is of.
    ('failure f;\nf.why += path;\nstd::fprintf(stderr, "kestu: %s\\n", f.why.c_str());', True),
    # The note's own raw why fails its line.
    ('note n;\nstd::fprintf(stderr, "kestu: %s\\n", n.why.c_str());', True),
    # A brace list is followed to the field's element.
    ('const look l = looked(path, false);\nstd::fprintf(stderr, "kestu: %s\\n", l.why.c_str());', True),
    # A field that nothing assigns cannot be followed.
    ('failure f;\nstd::fprintf(stderr, "kestu: %s\\n", f.file_name);', True),
]


class FieldsAreFollowed(unittest.TestCase):
    def run_case(self, code, known, fields):
        toy = "void toy(const char *path) {\n%s\n}\n" % code
        return check_tree({"records.cpp": FIELD_SOURCE + toy}, known, {}, fields)

    def test_cases(self):
        # KNOWN does not cover a field.
        for code, reported in FIELD_CASES:
            with self.subTest(code=code):
                known = {("platform/records.cpp", "kestu: ", v): check_shown_lines.HOST
                         for v in ("f.why.c_str()", "n.why.c_str()", "l.why.c_str()", "f.file_name")}
                findings, _ = self.run_case(code, known, {})
                self.assertEqual(bool(findings), reported, findings)

    def test_the_finding_names_the_field_and_the_raw_part(self):
        findings, _ = self.run_case(FIELD_CASES[1][0], {}, {})
        self.assertEqual(len(findings), 1, findings)
        self.assertIn("the field why (platform/records.cpp)", findings[0])

    def test_a_field_named_in_fields_passes_and_an_unreached_one_is_stale(self):
        fields = {("platform/records.cpp", "failure", "why"): check_shown_lines.HOST,
                  ("platform/records.cpp", "failure", "gone"): check_shown_lines.HOST}
        findings, stale = self.run_case(FIELD_CASES[1][0], {}, fields)
        self.assertEqual(findings, [])
        self.assertEqual(stale, [("field", "platform/records.cpp", "failure", "gone")])

    def test_a_field_in_fields_trusts_that_struct_only(self):
        # The failure's why holds the host's words; the look's why of the same name does not,
        # and a raw name put into it fails its line (a name of a struct or a look's field
        # trusted by its name alone would let it through).
        fields = {("platform/records.cpp", "failure", "why"): check_shown_lines.HOST}
        for code in ('look l{};\nl.why += path;\nstd::fprintf(stderr, "kestu: %s\\n", l.why.c_str());',
                     'const look l = looked(path, true);\nstd::fprintf(stderr, "kestu: %s\\n", l.why.c_str());',
                     'note n;\nstd::fprintf(stderr, "kestu: %s\\n", n.why.c_str());'):
            with self.subTest(code=code):
                findings, stale = self.run_case(code, {}, fields)
                self.assertEqual(len(findings), 1, findings)
                self.assertIn("the field why (platform/records.cpp)", findings[0])

    def test_a_field_walked_by_a_range_for_is_of_its_arrays_type(self):
        source = ("struct slot_record { const char *name; };\n"
                  "slot_record slots[4];\n"
                  "void toy() {\n"
                  "    for (const auto &slot : slots)\n"
                  "        std::fprintf(stderr, \"profile: %s\\n\", slot.name);\n"
                  "}\n")
        fields = {("platform/slots.cpp", "slot_record", "name"): check_shown_lines.DEBUG}
        findings, stale = check_tree({"slots.cpp": source}, {}, {}, fields)
        self.assertEqual((findings, stale), ([], []))
        findings, _ = check_tree({"slots.cpp": source}, {}, {},
                                 {("platform/slots.cpp", "other_record", "name"): check_shown_lines.DEBUG})
        self.assertEqual(len(findings), 1, findings)


if __name__ == "__main__":
    unittest.main()
