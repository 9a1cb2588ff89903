#!/usr/bin/env python3
"""The texts of the gallery's screens stand out from what lies behind them.

    python3 tests/e2e/gallery_contrast_test.py --build BUILD_DIR

Plays the gallery's opening, game and rivals runs (tools/make_gallery.py) with the build's
kestu-standalone and checks each text whose place the layout knows: the menu bar's titles, a
pulled-down menu's lines, the status panel's lines, a message box's lines, the titles of a
report, the score and an encyclopaedia page, the title lines of the colony and Europe
screens, the colony screen's CHANGE button, the voyage's lines, the exploits' ladder, a woodcut's caption, the coloured lines
of the economy and native affairs reports (the latter over their shadows: the letters must stand
out from the background and from the shadows), a menu's disabled
lines, the training list's trades beyond the gold, the goods row's stock of 100, the market's
prices, the set-up's nation pages, the longer texts of the encyclopaedia's pages, the name on
the congress hall's plaque, the rivals report's relation words, the workforce report's "Seasoned
Scouts" beside the scout's icon and the encyclopaedia index's title. A case names a box around its text and a box of the
same background without text (its reference). The text's ink
is every colour that covers at least 1% of the text's box and is at least four times rarer in
the reference; the background is the mean relative luminance of the reference's pixels (a
textured background counts as the shade the eye sees). Each ink must stand at least 4.5 : 1
against the background, the contrast ratio of the usual rule for legible text:
(L1 + 0.05) / (L2 + 0.05) with L the relative luminance of the sRGB colour. A text without any
ink apart from its background fails too.

Exit status 0 when every case holds; otherwise each failing case is named with its figures.
"""

import argparse
import os
import shutil
import sys
import tempfile
from collections import Counter

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import make_gallery  # noqa: E402

MIN_RATIO = 4.5
MIN_INK_SHARE = 0.01
INK_RARER_IN_REFERENCE = 4

# (run, shot, what the text is, text box, reference box[, shadow]); boxes are (x, y, width,
# height) in the 320 x 200 screen. A text written over a shadow of one colour (the native
# affairs report's, black at the three lower right neighbours) names that colour: every other
# ink must stand out from the background and from the shadow. A letter that stands out only
# from its shadow reads at the game's own size as the shadow's blot, one pixel off.
PANEL_BLANK = (242, 160, 76, 36)
CASES = [
    ("opening", "map_start", "the menu bar's titles", (12, 0, 186, 7), (200, 0, 40, 7)),
    ("opening", "map_start", "the menu bar's encyclopaedia title", (244, 0, 66, 7),
     (200, 0, 40, 7)),
    ("opening", "menu_game", "a pulled-down menu's lines", (17, 19, 72, 8), (14, 50, 88, 5)),
    ("opening", "menu_game", "a pulled-down menu's selected line", (17, 12, 40, 7),
     (60, 12, 40, 7)),
    ("opening", "map_start", "the status panel's date and gold", (242, 49, 76, 15), PANEL_BLANK),
    ("opening", "map_start", "the status panel's moves and place", (261, 56, 57, 28),
     PANEL_BLANK),
    ("opening", "map_start", "the status panel's unit and its orders", (242, 84, 76, 16),
     PANEL_BLANK),
    ("opening", "map_start", "the status panel's passengers", (262, 112, 56, 34), PANEL_BLANK),
    ("opening", "map_first_hint", "a message box's lines", (89, 100, 180, 52), (236, 143, 36, 9)),
    ("game", "report_f4_labour", "a report's title", (100, 2, 120, 12), (10, 2, 60, 12)),
    ("game", "report_f10_score", "the score's title", (100, 2, 120, 14), (10, 2, 60, 12)),
    ("opening", "pedia_goods_page", "an encyclopaedia page's title", (100, 2, 120, 14),
     (10, 2, 60, 12)),
    ("game", "colony_screen", "the colony screen's title line", (60, 0, 200, 7), (0, 0, 40, 7)),
    ("game", "europe_screen", "the Europe screen's title line", (60, 0, 200, 7), (0, 0, 40, 7)),
    ("game", "colony_production", "the colony screen's CHANGE button", (273, 140, 24, 5),
     (234, 139, 30, 7)),
    ("opening", "setup_voyage", "the voyage's lines over the sky", (41, 90, 238, 18),
     (284, 90, 32, 18)),
    ("game", "score_rating", "the exploits' ladder of titles", (212, 112, 56, 76),
     (160, 40, 40, 50)),
    ("game", "map_land_sighted", "a woodcut's caption on its plate", (80, 165, 160, 8),
     (77, 163, 4, 3)),
    ("game", "report_f5_economy", "the economy report's tons", (72, 34, 20, 126),
     (20, 182, 200, 8)),
    # The first tribe's block (y 25): its name from x 30 and its level ending at x 310 on the
    # line from y 28, the reference the same line's empty part right of the name.
    ("game", "report_f9_natives", "the native affairs report's tribe", (30, 28, 40, 7),
     (80, 29, 50, 5), 0),
    ("game", "report_f9_natives", "the native affairs report's tribe level", (280, 28, 32, 7),
     (80, 29, 50, 5), 0),
    ("opening", "menu_orders", "a pulled-down menu's disabled lines", (80, 53, 50, 28),
     (136, 53, 22, 28)),
    ("game", "europe_train", "the training list's trades beyond the gold", (75, 68, 70, 100),
     (160, 68, 38, 100)),
    ("game", "colony_screen", "the goods row's stock of 100 tools", (268, 194, 14, 5),
     (21, 194, 6, 5)),
    ("game", "europe_screen", "the market's prices of sugar", (20, 194, 16, 5),
     (20, 199, 16, 1)),
    # On the wood panel of the set-up's nation pages and the encyclopaedia (its boxes clear of
    # the compass rose in the panel's lower right, the references beside the texts, where the
    # wood's grain has the same shades).
    ("opening", "setup_power_page1", "a nation page's title", (101, 50, 119, 9),
     (60, 50, 30, 9)),
    ("opening", "setup_power_page1", "a nation page's lines", (40, 70, 170, 79),
     (20, 70, 18, 79)),
    ("opening", "setup_power_page2", "a nation page's second title", (88, 55, 146, 9),
     (50, 55, 30, 9)),
    ("opening", "setup_power_page2", "a nation page's second lines", (40, 75, 170, 68),
     (20, 75, 18, 68)),
    ("opening", "pedia_fathers_page", "a founding father's page: his field and life",
     (10, 55, 200, 12), (292, 55, 20, 12)),
    ("opening", "pedia_units_page", "a unit's page: its second paragraph", (10, 83, 200, 13),
     (292, 83, 20, 13)),
    ("game", "report_f3_congress_2", "the congress hall's name on its plaque",
     (119, 6, 84, 5), (112, 4, 6, 10)),
    # The rivals report's relation line of the English (section 0, y 13 + 2 x 7): "France:
    # Peace" and "Spain: War", the reference the empty line above it.
    ("rivals", "report_f8_relations", "the rivals report's relation words", (2, 27, 120, 6),
     (2, 19, 120, 6)),
    # The labour report's "Seasoned Scouts" (the fourth cell of the third column, at 212, 79:
    # the name from 224, 80) with nothing of the scout's icon among its letters.
    ("game", "report_f4_labour", "the workforce report's \"Seasoned Scouts\" beside its icon",
     (224, 80, 24, 7), (292, 80, 22, 7)),
    ("opening", "pedia_goods_index", "the encyclopaedia index's title", (100, 4, 120, 8),
     (30, 4, 50, 8)),
]


def channel(value):
    v = value / 255.0
    return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4


def luminance(rgb):
    """The relative luminance of an sRGB colour (0 black to 1 white)."""
    r, g, b = rgb
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def ratio(l1, l2):
    """The contrast ratio of two relative luminances, 1 to 21."""
    return (max(l1, l2) + 0.05) / (min(l1, l2) + 0.05)


def histogram(rows, box):
    x, y, w, h = box
    return Counter(rows[j][i] for j in range(y, y + h) for i in range(x, x + w))


def inks(rows, text, reference):
    """The colour indices of the text's ink: common in its box, rare in the reference."""
    t, r = histogram(rows, text), histogram(rows, reference)
    nt, nr = sum(t.values()), sum(r.values())
    return [c for c, n in sorted(t.items())
            if n >= MIN_INK_SHARE * nt and r.get(c, 0) / nr * INK_RARER_IN_REFERENCE <= n / nt]


def background(rows, palette, reference):
    r = histogram(rows, reference)
    return sum(luminance(palette[c]) * n for c, n in r.items()) / sum(r.values())


def check_case(palette, rows, text, reference, shadow=None):
    """A list of faults of one case: (ink colour, its ratio), or (None, 0) for no ink. Over a
    shadow the letters' inks are measured against the background and against the shadow (the
    lower of the two ratios counts); the shadow itself need not stand out."""
    bg = background(rows, palette, reference)
    found = [c for c in inks(rows, text, reference) if c != shadow]
    if not found:
        return bg, [(None, 0.0)]
    grounds = [bg] if shadow is None else [bg, luminance(palette[shadow])]
    faults = []
    for c in found:
        k = min(ratio(luminance(palette[c]), ground) for ground in grounds)
        if k < MIN_RATIO:
            faults.append((palette[c], k))
    return bg, faults


def self_check():
    """The measure itself, on colours of known contrast and a drawn text."""
    assert abs(ratio(luminance((0, 0, 0)), luminance((255, 255, 255))) - 21) < 1e-9
    assert abs(ratio(luminance((119, 119, 119)), luminance((255, 255, 255))) - 4.48) < 0.01
    assert ratio(luminance((118, 118, 118)), luminance((255, 255, 255))) > MIN_RATIO
    # A "text" of black strokes on a two-shade grey texture, its reference the texture alone.
    palette = [(0, 0, 0), (200, 200, 200), (190, 190, 190), (90, 90, 90)]
    rows = [[1 + (x + y) % 2 for x in range(40)] for y in range(10)]
    for x in range(2, 18, 3):
        for y in range(2, 8):
            rows[y][x] = 0
    bg, faults = check_case(palette, rows, (0, 0, 20, 10), (20, 0, 20, 10))
    assert faults == [] and 0.5 < bg < 0.6, (bg, faults)
    # The same strokes in a mid grey: too faint.
    for x in range(2, 18, 3):
        for y in range(2, 8):
            rows[y][x] = 3
    _, faults = check_case(palette, rows, (0, 0, 20, 10), (20, 0, 20, 10))
    assert len(faults) == 1 and faults[0][0] == (90, 90, 90), faults
    # No stroke at all: no ink.
    rows = [[1 + (x + y) % 2 for x in range(40)] for y in range(10)]
    _, faults = check_case(palette, rows, (0, 0, 20, 10), (20, 0, 20, 10))
    assert faults == [(None, 0.0)], faults
    # Strokes of mid grey over a black shadow: the shadow stands out, the grey not from it.
    for x in range(2, 18, 3):
        for y in range(2, 8):
            rows[y][x], rows[y + 1][x + 1] = 3, 0
    _, faults = check_case(palette, rows, (0, 0, 20, 10), (20, 0, 20, 10), 0)
    assert len(faults) == 1 and faults[0][0] == (90, 90, 90), faults
    # White strokes over it stand out from their shadows but not from the pale ground: the eye
    # reads the shadows, blots one pixel off the letters.
    palette.append((255, 255, 255))
    for x in range(2, 18, 3):
        for y in range(2, 8):
            rows[y][x] = 4
    _, faults = check_case(palette, rows, (0, 0, 20, 10), (20, 0, 20, 10), 0)
    assert len(faults) == 1 and faults[0][0] == (255, 255, 255), faults
    # On a dark ground the same letters read: their shadows sink into it as an outline.
    palette.append((40, 24, 10))
    rows = [[5 if row[x] in (1, 2) else row[x] for x in range(40)] for row in rows]
    _, faults = check_case(palette, rows, (0, 0, 20, 10), (20, 0, 20, 10), 0)
    assert faults == [], faults
    # Only the shadow and no letter: no ink.
    rows = [[0 if v == 4 else v for v in row] for row in rows]
    _, faults = check_case(palette, rows, (0, 0, 20, 10), (20, 0, 20, 10), 0)
    assert faults == [(None, 0.0)], faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    args = parser.parse_args()
    self_check()
    wanted = sorted({case[0] for case in CASES})
    runs = [make() for make in make_gallery.RUNS]
    runs = [r for r in runs if r[0] in wanted]
    work = tempfile.mkdtemp(prefix="kestu-contrast-")
    try:
        pictures = make_gallery.collect(runs, os.path.abspath(args.build), work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    shots = {name: (palette, rows) for name, _, _, _, palette, rows in pictures}
    failed = 0
    for run, shot, what, text, reference, *shadow in CASES:
        palette, rows = shots[shot]
        bg, faults = check_case(palette, rows, text, reference, *shadow)
        for ink, k in faults:
            failed += 1
            if ink is None:
                print("FAIL %s (%s): no ink apart from the background (luminance %.3f)" %
                      (what, shot, bg))
            else:
                print("FAIL %s (%s): ink %s against a background of luminance %.3f: %.2f : 1, "
                      "below %.1f : 1" % (what, shot, "#%02x%02x%02x" % ink, bg, k, MIN_RATIO))
        if not faults:
            print("ok   %s (%s)" % (what, shot))
    if failed:
        print("gallery_contrast: %d texts too faint" % failed)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
