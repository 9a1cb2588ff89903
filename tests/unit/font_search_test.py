#!/usr/bin/env python3
"""Checks of the search for the asset pack's two font files (cmake/modules/kestu_fonts.cmake),
run as a CMake script over folders of stand-in font files: each file is found on its own in the
folders that KESTU_FONT_DIR names, so a system that keeps the sans and the serif faces in two
folders is served by naming both; a file that none of them holds stops the configure with an
error that names the file, KESTU_FONT_DIR and the setting that names the file itself; a file
that KESTU_FONT_SANS or KESTU_FONT_SERIF names is taken as it stands, and one that is no file is
refused. What is found is copied into the build's font folder, from which the pack is made.

usage: font_search_test.py [CMAKE]   (CMAKE: the cmake program, "cmake" on the PATH when unset)"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
MODULE = os.path.abspath(os.path.join(ROOT, "cmake", "modules", "kestu_fonts.cmake"))
CMAKE = "cmake"
SANS, SERIF = "DejaVuSans-Bold.ttf", "DejaVuSerif-Bold.ttf"


class FontSearch(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="kestu-fonts-")
        # Stand-in faces, each with bytes of its own: a copy shows which file it came from.
        for folder, files in (("sans", [SANS]), ("serif", [SERIF]), ("both", [SANS, SERIF]),
                              ("empty", [])):
            os.makedirs(self.path(folder))
            for name in files:
                with open(self.path(folder, name), "w") as f:
                    f.write(folder + "/" + name + "\n")
        self.driver = self.path("find_fonts.cmake")
        with open(self.driver, "w") as f:
            f.write(f'set(CMAKE_BINARY_DIR "{self.path("build")}")\n'
                    f'include("{MODULE}")\n'
                    "kestu_find_font(KESTU_FONT_SANS " + SANS + ")\n"
                    "kestu_find_font(KESTU_FONT_SERIF " + SERIF + ")\n")

    def tearDown(self):
        shutil.rmtree(self.root)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def configure(self, **settings):
        """The script's status, and its error text with CMake's line breaks undone."""
        args = [CMAKE]
        for name, value in settings.items():
            args.append(f"-D{name}={value}")
        r = subprocess.run(args + ["-P", self.driver], capture_output=True, text=True, timeout=60)
        return r.returncode, " ".join(r.stderr.split())

    def copied(self, name):
        """Which stand-in the build's font folder holds under this name."""
        with open(self.path("build", "fonts", name)) as f:
            return f.read().strip()

    def test_each_file_is_found_in_the_folders_that_are_named(self):
        # (KESTU_FONT_DIR's folders, the file settings, the sans and serif faces copied)
        cases = [
            (["sans", "serif"], {}, "sans/" + SANS, "serif/" + SERIF),
            (["serif", "sans"], {}, "sans/" + SANS, "serif/" + SERIF),
            (["both"], {}, "both/" + SANS, "both/" + SERIF),
            (["empty", "both"], {}, "both/" + SANS, "both/" + SERIF),
            (["serif"], {"KESTU_FONT_SANS": ("both", SANS)}, "both/" + SANS, "serif/" + SERIF),
        ]
        for folders, files, sans, serif in cases:
            with self.subTest(folders=folders, files=files):
                shutil.rmtree(self.path("build"), ignore_errors=True)
                settings = {"KESTU_FONT_DIR": ";".join(self.path(f) for f in folders)}
                for name, where in files.items():
                    settings[name] = self.path(*where)
                status, err = self.configure(**settings)
                self.assertEqual(status, 0, err)
                self.assertEqual(self.copied(SANS), sans)
                self.assertEqual(self.copied(SERIF), serif)

    def test_a_file_that_is_not_there_is_named_with_the_settings_that_find_it(self):
        # (KESTU_FONT_DIR's folders, the file settings, what the error says)
        cases = [
            (["empty"], {}, f"The font file {SANS}, which the asset pack's fonts are made from, "
             "is in none of the folders that KESTU_FONT_DIR names ({dirs}): name the folder "
             "that holds it (two folders as -DKESTU_FONT_DIR='FOLDER;FOLDER'), or the file "
             "itself with -DKESTU_FONT_SANS=FILE"),
            (["sans"], {}, f"The font file {SERIF}, which the asset pack's fonts are made from, "
             "is in none of the folders that KESTU_FONT_DIR names ({dirs}): name the folder "
             "that holds it (two folders as -DKESTU_FONT_DIR='FOLDER;FOLDER'), or the file "
             "itself with -DKESTU_FONT_SERIF=FILE"),
            (["nowhere"], {}, f"The font file {SANS}, which"),
            (["both"], {"KESTU_FONT_SERIF": ("serif",)},
             "KESTU_FONT_SERIF={file} is not a file (it names the font file " + SERIF + "): "
             "name the file, or unset it (-UKESTU_FONT_SERIF) to let the build look for it"),
            (["both"], {"KESTU_FONT_SANS": ("sans", "gone.ttf")},
             "KESTU_FONT_SANS={file} is not a file"),
        ]
        for folders, files, said in cases:
            with self.subTest(folders=folders, files=files):
                shutil.rmtree(self.path("build"), ignore_errors=True)
                dirs = ";".join(self.path(f) for f in folders)
                settings = {"KESTU_FONT_DIR": dirs}
                file = ""
                for name, where in files.items():
                    file = settings[name] = self.path(*where)
                status, err = self.configure(**settings)
                self.assertNotEqual(status, 0, err)
                self.assertIn(said.format(dirs=dirs, file=file), err)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        CMAKE = sys.argv.pop(1)
    unittest.main()
