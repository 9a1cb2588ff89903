#!/usr/bin/env python3
"""Every path of the source tree that README.md and the text files of docs/ (Markdown and plain
text alike) name is there, the figures of the
docs that count what the tree holds are its counts, and every label of the tests is named where
the usage of tools/test.sh and the README list them.

A named path is either a Markdown link's target that is no web address or anchor (taken from the
linking file's folder), or, anywhere in a line (in backticks, a code block or the text), a word
that begins with one of the tree's top folders: src/, tools/, tests/, docs/, cmake/ or .ci/
(not as part of a longer path, so build/tests/... is the build's, not the tree's). It must exist
as a file or folder, or, for a module named without its extension (src/game/conflict/independence),
as its .cpp or .h. Not checked, as patterns rather than paths: a word with <, >, *, {, }, [ or ]
(tests/fuzz/regressions/<name>/, tools/*.py). Paths outside the tree (build/..., /usr/..., a
game folder's files) do not begin with those folders and are not read as named paths.

Each missing path is named with its file and line.

usage: doc_paths_test.py [unittest arguments]
"""

import glob
import os
import re
import tempfile
import unittest

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

TOP_FOLDERS = ("src", "tools", "tests", "docs", "cmake", ".ci")
NAMED = re.compile(r"(?<![\w/.$~-])((?:%s)/[\w./<>*{}\[\]-]*)" %
                   "|".join(re.escape(f) for f in TOP_FOLDERS))
LINK = re.compile(r"\]\(([^)\s]+)\)")
PATTERN = re.compile(r"[<>*{}\[\]]")
MODULE_EXTENSIONS = (".cpp", ".h")


def is_text(path):
    """Whether the file is text: UTF-8 without a NUL byte (the pictures of docs/ are not)."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        data.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return b"\0" not in data


def documents(root=SOURCE):
    """README.md and every text file of docs/, relative to the tree at root."""
    found = glob.glob(os.path.join("docs", "**", "*"), root_dir=root, recursive=True)
    return ["README.md"] + sorted(p for p in found if os.path.isfile(os.path.join(root, p))
                                  and is_text(os.path.join(root, p)))


def named_paths(text):
    """(line number, path relative to the tree, as written) of every path the text names."""
    for number, line in enumerate(text.splitlines(), 1):
        for match in NAMED.finditer(line):
            path = match.group(1).rstrip(".,;:")
            if not PATTERN.search(path):
                yield number, path, path
        for match in LINK.finditer(line):
            target = match.group(1)
            if re.match(r"[a-z]+:", target) or target.startswith("#"):
                continue
            yield number, None, target.split("#")[0]


def exists(path, root=SOURCE):
    full = os.path.join(root, path)
    return os.path.exists(full) or any(os.path.isfile(full + e) for e in MODULE_EXTENSIONS)


def missing_paths(document, text, root=SOURCE):
    """(line number, path as written) of every path that the document names and the tree
    lacks; a link's target is taken from the document's folder."""
    missing = []
    for number, path, written in named_paths(text):
        if path is None:
            path = os.path.normpath(os.path.join(os.path.dirname(document), written))
        if not exists(path, root):
            missing.append((number, written))
    return missing


def missing_in_tree(root=SOURCE):
    """"document:line: path" of every path that the tree's documents name and it lacks."""
    missing = []
    for document in documents(root):
        with open(os.path.join(root, document), encoding="utf-8") as f:
            text = f.read()
        missing += ["%s:%d: %s" % (document, n, p)
                    for n, p in missing_paths(document, text, root)]
    return missing


class DocPaths(unittest.TestCase):
    def test_every_named_path_exists(self):
        self.assertEqual(missing_in_tree(), [], "paths named in the docs that the tree lacks")

    def test_every_text_file_of_docs_is_read(self):
        """A scratch tree: its Markdown and plain-text docs, in any folder of docs/, are read
        and a wrong path in any of them is named; its pictures are not read."""
        with tempfile.TemporaryDirectory(prefix="kestu-doc-paths-") as root:
            files = {
                "README.md": b"See src/here.cpp.\n",
                "src/here.cpp": b"",
                "docs/notes.txt": b"The rows are in src/here.cpp;\nthe rest in src/gone.ledger.\n",
                "docs/deep/more.md": b"[back](../../src/gone.cpp)\n",
                "docs/plain": b"tools/gone.py\n",
                "docs/shot.png": b"\x89PNG\r\n\x1a\n\0src/not_read.cpp\n",
            }
            for name, data in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                with open(os.path.join(root, name), "wb") as f:
                    f.write(data)
            self.assertEqual(documents(root), ["README.md", "docs/deep/more.md", "docs/notes.txt",
                                               "docs/plain"])
            self.assertEqual(missing_in_tree(root),
                             ["docs/deep/more.md:1: ../../src/gone.cpp",
                              "docs/notes.txt:2: src/gone.ledger", "docs/plain:1: tools/gone.py"])
        self.assertIn("docs/crt_ledger.txt", documents())

    def test_what_counts_as_a_named_path(self):
        """The reading of a small text against this tree: what is taken, what is left alone."""
        text = "\n".join([
            "`src/platform/assets/fab.cpp` and src/platform/fab.cpp,",  # 1: one gone
            "the module (src/game/conflict/independence), tools/no_such_tool.py.",  # 2
            "    python3 tools/make_gallery.py --out docs/gallery",  # 3: a code block
            # 4: not the tree's
            "build/tests/kestu_unit_tests, /usr/share/fonts, game/COLONY01.SAV",
            "tests/fuzz/regressions/<name>/ and tools/*.py are patterns",  # 5
            "[the gallery](gallery.md), [gone](gone.md#top), [web](https://example.org/x),",  # 6
            "[an anchor](#the-gallery), [a folder](../tools/)",  # 7
        ])
        self.assertEqual(missing_paths("docs/example.md", text),
                         [(1, "src/platform/fab.cpp"), (2, "tools/no_such_tool.py"),
                          (6, "gone.md")])


class DocFigures(unittest.TestCase):
    def test_the_fuzz_harnesses_are_counted_and_listed(self):
        harnesses = sorted(os.path.basename(p)[:-len("_fuzz.cpp")] for p in
                           glob.glob(os.path.join(SOURCE, "tests", "fuzz", "*_fuzz.cpp")))
        with open(os.path.join(SOURCE, "docs", "reliability.md"), encoding="utf-8") as f:
            text = f.read()
        counted = re.findall(r"runs the (\d+) harnesses", text)
        self.assertEqual(counted, [str(len(harnesses))],
                         "docs/reliability.md's count of the harnesses of tests/fuzz")
        table = text.split("\n## Harnesses\n", 1)[1].split("\n## ", 1)[0]
        listed = sorted(re.findall(r"^\| `(\w+)` \|", table, re.M))
        self.assertEqual(listed, harnesses, "docs/reliability.md's table of the harnesses")

    def test_every_test_label_is_named(self):
        """The labels that the build gives its tests, each named in tools/test.sh's usage and
        in the README's line on ctest -L."""
        labels = set()
        sources = ([os.path.join(SOURCE, "CMakeLists.txt"),
                    os.path.join(SOURCE, "tests", "CMakeLists.txt")] +
                   glob.glob(os.path.join(SOURCE, "cmake", "*.cmake")))
        for path in sources:
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for quoted, word in re.findall(r'\bLABELS\s+(?:"([^"]*)"|([^\s)]+))', text):
                labels.update(l for l in (quoted or word).split(";") if "$" not in l)
            # The test programs' labels are their folders' names.
            labels.update(re.findall(r"^kestu_add_test_program\((\w+)\)", text, re.M))
        self.assertTrue({"unit", "dos", "e2e", "bench"} <= labels, labels)
        with open(os.path.join(SOURCE, "tools", "test.sh"), encoding="utf-8") as f:
            usage = f.read().split("\nThe labels: ", 1)[1].split("\nTEXT", 1)[0]
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        readme = readme[readme.index("`ctest --test-dir build -N` lists the tests"):]
        readme = readme[:readme.index("- **")]
        for label in sorted(labels):
            with self.subTest(label=label):
                self.assertRegex(usage, r"\b%s\b" % label, "tools/test.sh's usage")
                self.assertRegex(readme, r"[` ]%s`" % label, "README.md, on ctest -L")


if __name__ == "__main__":
    unittest.main()
