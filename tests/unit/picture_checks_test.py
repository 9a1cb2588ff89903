#!/usr/bin/env python3
"""The byte comparison of the two picture tools' --check, run without the program: the check of
tools/make_gallery.py and of tools/make_screenshots.py, each given a scratch copy of committed
pictures and a folder of pictures that stands for what the build makes. A copy as made passes
with the one line that says what was compared; a copy with two pictures swapped (each still a
picture of the right size, shown where it should be), a changed page or a missing picture fails
with one line that names each file (a missing picture is only missing) and one with the
command that makes them again, every line under the tool's own name.

usage: picture_checks_test.py [unittest arguments]
"""

import contextlib
import io
import os
import shutil
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import make_gallery  # noqa: E402
import make_screenshots  # noqa: E402

BUILD = os.path.join(ROOT, "build")


def swap(folder, a, b):
    """The two files of the folder trade their bytes."""
    pa, pb = os.path.join(folder, a), os.path.join(folder, b)
    with open(pa, "rb") as f:
        bytes_a = f.read()
    shutil.copyfile(pb, pa)
    with open(pb, "wb") as f:
        f.write(bytes_a)


def run_check(check, *args):
    """(status, lines of the standard output, lines of the standard error) of a check."""
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        status = check(*args)
    return status, out.getvalue().splitlines(), err.getvalue().splitlines()


class ScratchTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="kestu-picture-checks-")
        self.addCleanup(shutil.rmtree, self.scratch)


class GalleryCheck(ScratchTest):
    # Two of the gallery's pictures of the game's own screen size, and their words.
    PICTURES = [("opening_menu", "The opening menu"),
                ("setup_difficulty", "New game: the difficulty")]

    def gallery(self, folder):
        """A gallery of the two committed pictures and its page in the folder; its pictures'
        folder."""
        pictures = os.path.join(folder, "gallery")
        os.makedirs(pictures)
        for name, _ in self.PICTURES:
            shutil.copy(os.path.join(ROOT, "docs", "gallery", name + ".png"), pictures)
        make_gallery.write_page(os.path.join(folder, "gallery.md"), self.PICTURES)
        return pictures

    def test_the_committed_copy_against_the_made_one(self):
        def change_words(docs, _):
            page = os.path.join(docs, "gallery.md")
            with open(page, encoding="utf-8") as f:
                text = f.read()
            with open(page, "w", encoding="utf-8") as f:
                f.write(text.replace("\nThe opening menu\n", "\nThe opening screen\n"))

        cases = [
            ("as made", lambda docs, out: None, []),
            ("two pictures swapped",
             lambda docs, out: swap(out, "opening_menu.png", "setup_difficulty.png"),
             ["gallery/opening_menu.png differs from what the build makes",
              "gallery/setup_difficulty.png differs from what the build makes"]),
            ("the page's words changed", change_words,
             ["gallery.md differs from what the build makes"]),
            ("a picture missing", lambda docs, out: os.remove(os.path.join(out, "opening_menu.png")),
             ["gallery/opening_menu.png is missing: the build makes it"]),
        ]
        for what, change, faults in cases:
            with self.subTest(what):
                case = os.path.join(self.scratch, what.replace(" ", "_").replace("'", ""))
                docs = os.path.join(case, "docs")
                out = self.gallery(docs)
                made = os.path.join(case, "made")
                self.gallery(made)
                change(docs, out)
                status, said, errors = run_check(make_gallery.check, out, BUILD, made)
                if not faults:
                    self.assertEqual((status, errors), (0, []))
                    self.assertEqual(said, ["make_gallery.py: 2 pictures and %s are byte for "
                                            "byte what the build makes" %
                                            os.path.join(docs, "gallery.md")])
                    continue
                self.assertEqual(status, 1)
                self.assertEqual(said, [])
                self.assertEqual(errors[:-1],
                                 ["make_gallery.py: %s/%s" % (docs, f) for f in faults])
                self.assertEqual(errors[-1], "make_gallery.py: %d file(s) of the gallery are not "
                                 "what the build makes: python3 tools/make_gallery.py --out %s "
                                 "makes them again" % (len(faults), out))


class ScreenshotsCheck(ScratchTest):
    def test_the_committed_copy_against_the_made_one(self):
        def remove(out, name):
            os.remove(os.path.join(out, name))

        cases = [
            ("as made", lambda out: None, []),
            ("two pictures swapped", lambda out: swap(out, "map_screen.png", "europe_screen.png"),
             ["map_screen.png differs from what the build makes",
              "europe_screen.png differs from what the build makes"]),
            ("a picture missing", lambda out: remove(out, "encyclopaedia.png"),
             ["encyclopaedia.png is missing: the build makes it"]),
        ]
        committed = os.path.join(ROOT, "docs", "screenshots")
        count = len(make_screenshots.SHOTS)
        for what, change, faults in cases:
            with self.subTest(what):
                case = os.path.join(self.scratch, what.replace(" ", "_"))
                out, made = os.path.join(case, "screenshots"), os.path.join(case, "made")
                shutil.copytree(committed, out)
                shutil.copytree(committed, made)
                change(out)
                status, said, errors = run_check(make_screenshots.check, out, BUILD, made)
                if not faults:
                    self.assertEqual((status, errors), (0, []))
                    self.assertEqual(said, ["make_screenshots.py: the README's %d pictures are "
                                            "shown, decode and are byte for byte what the build "
                                            "makes" % count])
                    continue
                self.assertEqual(status, 1)
                self.assertEqual(said, [])
                # Each fault is one line: a missing picture is not also a picture that does
                # not decode.
                self.assertEqual(errors[:-1],
                                 ["make_screenshots.py: %s/%s" % (out, f) for f in faults])
                self.assertEqual(errors[-1], "make_screenshots.py: %d picture(s) are not what the "
                                 "build makes: python3 tools/make_screenshots.py --out %s makes "
                                 "them again" % (len(faults), out))


if __name__ == "__main__":
    unittest.main()
