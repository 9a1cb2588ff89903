"""The declaration of independence's art for keStu's own asset pack (called by make_assets.py).

DECOIND, the parchment of the declaration with its heading, lines of script and the place
where the leader signs; and the pen's letters, drawn stroke by stroke as a quill writes them.

Letter sheets: DEC-UPPA..DEC-UPPZ (capitals) and DEC-LOWa..DEC-LOWz (small letters). Sprite 1
is the whole letter, as wide as the pen moves on (the sheet's word at offset 74 once loaded):
the letter's upright width and two columns of space, so that every pair of letters stands as
far apart whatever the slant does to their tops. Sprites 2 onward are the stages of writing
it, each a little more of the strokes than the one before, wide enough for the leaning ink: ten for a capital (sprites 2-11), seven for a small letter (sprites
2-8). DEC-SQIG is the flourish under the name, ten stages. All letters share one height, with
the baseline on row BASELINE, so that the pen's row lines them up.

Strokes are polylines in letter units: a capital stands 10 units tall (rows 0-10, the baseline
at 10), a small letter 5 (rows 5-10), with ascenders from row 0 and descenders to row 14. The
script leans right by SLANT units per unit of height.
"""

SCALE = 1.0  # pixels per letter unit
SLANT = 0.3
BASELINE = 11  # the baseline's row in a letter sprite
HEIGHT = 17
CAPITAL_STAGES = 10
SMALL_STAGES = 7
FLOURISH_STAGES = 10

CAPITALS = {
    "A": ["0,10 3,0 6,10", "1.5,6 4.5,6"],
    "B": ["1,10 1,0 4,0 5,1 5,4 4,5 1,5", "4,5 6,6 6,9 5,10 1,10"],
    "C": ["6,1 5,0 2,0 0,3 0,7 2,10 5,10 6,9"],
    "D": ["1,0 1,10", "1,0 4,0 6,3 6,7 4,10 1,10"],
    "E": ["6,0 1,0 1,10 6,10", "1,5 5,5"],
    "F": ["6,0 1,0 1,10", "1,5 5,5"],
    "G": ["6,1 5,0 2,0 0,3 0,7 2,10 5,10 6,8 6,6 4,6"],
    "H": ["0,0 0,10", "6,0 6,10", "0,5 6,5"],
    "I": ["1,0 5,0", "3,0 3,10", "1,10 5,10"],
    "J": ["5,0 5,8 3,10 1,10 0,8"],
    "K": ["0,0 0,10", "6,0 0,6", "2,4 6,10"],
    "L": ["1,0 1,10 6,10"],
    "M": ["0,10 1,0 4,7 7,0 8,10"],
    "N": ["0,10 0,0 6,10 6,0"],
    "O": ["3,0 0,3 0,7 3,10 6,7 6,3 3,0"],
    "P": ["1,10 1,0 5,0 6,1 6,4 5,5 1,5"],
    "Q": ["3,0 0,3 0,7 3,10 6,7 6,3 3,0", "4,7 7,11"],
    "R": ["1,10 1,0 5,0 6,1 6,4 5,5 1,5", "3,5 6,10"],
    "S": ["6,1 5,0 1,0 0,2 1,4 5,6 6,8 5,10 1,10 0,9"],
    "T": ["0,0 7,0", "3.5,0 3.5,10"],
    "U": ["0,0 0,7 2,10 4,10 6,7 6,0"],
    "V": ["0,0 3,10 6,0"],
    "W": ["0,0 2,10 4,3 6,10 8,0"],
    "X": ["0,0 6,10", "6,0 0,10"],
    "Y": ["0,0 3,5 6,0", "3,5 3,10"],
    "Z": ["0,0 6,0 0,10 6,10"],
}

SMALLS = {
    "a": ["4,6 3,5 1,5 0,7 1,10 3,10 4,8", "4,5 4,10 5,10"],
    "b": ["0,0 0,10", "0,7 2,5 4,6 4,9 2,10 0,10"],
    "c": ["4,6 3,5 1,5 0,7 0,9 1,10 4,10"],
    "d": ["4,6 3,5 1,5 0,7 1,10 3,10 4,8", "4,0 4,10 5,10"],
    "e": ["0,8 4,8 4,6 3,5 1,5 0,7 0,9 1,10 4,10"],
    "f": ["4,1 3,0 2,0 1,1 1,14", "0,5 3,5"],
    "g": ["4,6 3,5 1,5 0,7 1,9 3,9 4,8", "4,5 4,12 3,14 1,14 0,13"],
    "h": ["0,0 0,10", "0,7 2,5 4,6 4,10"],
    "i": ["1,5 1,10 2,10", "1,2 1,2.4"],
    "j": ["2,5 2,13 1,14 0,13", "2,2 2,2.4"],
    "k": ["0,0 0,10", "4,5 0,8", "1,7 4,10"],
    "l": ["1,0 1,10 2,10"],
    "m": ["0,10 0,5", "0,6 1,5 2,5 3,6 3,10", "3,6 4,5 5,5 6,6 6,10"],
    "n": ["0,10 0,5", "0,6 1,5 3,5 4,6 4,10"],
    "o": ["2,5 0,7 0,9 2,10 4,9 4,7 2,5"],
    "p": ["0,5 0,14", "0,6 2,5 4,6 4,9 2,10 0,9"],
    "q": ["4,6 3,5 1,5 0,7 1,10 3,10 4,8", "4,5 4,14 5,13"],
    "r": ["0,10 0,5", "0,7 2,5 3.5,5"],
    "s": ["4,5 1,5 0,6 1,7 3,8 4,9 3,10 0,10"],
    "t": ["1.5,2 1.5,9 2.5,10 3.5,10", "-0.5,5 4,5"],
    "u": ["0,5 0,9 1,10 3,10 4,9", "4,5 4,10 5,10"],
    "v": ["0,5 2,10 4,5"],
    "w": ["0,5 1,10 3,6 5,10 6,5"],
    "x": ["0,5 4,10", "4,5 0,10"],
    "y": ["0,5 2,10", "4,5 1,14"],
    "z": ["0,5 4,5 0,10 4,10"],
}

# The flourish: a swash that dips, loops once and runs out to the right.
FLOURISH = ["0,6 4,9 9,10 14,9 17,6 16,3 13,3 12,6 14,9 19,11 26,11 33,9 40,7 46,7 50,8"]


def parse(strokes):
    return [[tuple(float(v) for v in point.split(",")) for point in s.split()] for s in strokes]


def to_pixels(x, y, left, top):
    """Letter units to pixels: leaning right, the baseline (unit row 10) on row top + BASELINE."""
    return (left + (x + SLANT * (10 - y)) * SCALE, top + BASELINE + (y - 10) * SCALE)


def path_length(strokes):
    total = 0.0
    for s in strokes:
        for (x0, y0), (x1, y1) in zip(s, s[1:]):
            total += ((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5
    return total or 1.0


def draw_strokes(cv, strokes, left, top, upto, ink):
    """Draws the strokes in writing order up to `upto` units of the pen's path. The nib is two
    pixels wide across, so downstrokes come out bold and cross strokes thin."""
    done = 0.0
    for s in strokes:
        for (x0, y0), (x1, y1) in zip(s, s[1:]):
            seg = max(0.01, ((x1 - x0) ** 2 + (y1 - y0) ** 2) ** 0.5)
            steps = max(2, int(seg * 4))
            for k in range(steps + 1):
                t = k / steps
                if done + seg * t > upto:
                    return
                px, py = to_pixels(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, left, top)
                ix, iy = int(round(px)), int(round(py))
                cv.set(ix, iy, ink)
                if abs(y1 - y0) >= abs(x1 - x0):
                    cv.set(ix + 1, iy, ink)
            done += seg


def letter_width(strokes):
    """How far the pen moves on: the letter's upright right edge (the slant moves neighbours
    alike) and two columns of space; "t" and "i" read apart from "l" by their cross stroke and
    dot, and no letter stands off from the next ("Cr own")."""
    right = max(x for s in strokes for x, y in s)
    return int(right * SCALE) + 3


def ink_width(strokes):
    """The columns the leaning letter's ink takes from its left edge."""
    right = max(x + SLANT * (10 - y) for s in strokes for x, y in s)
    return max(letter_width(strokes), int(right * SCALE) + 3)


def written_stages(canvas_class, strokes, stages, ink, transparent):
    """Sprite 1 the whole figure, then the stages of writing it."""
    advance, w = letter_width(strokes), ink_width(strokes)
    total = path_length(strokes)
    sprites = []
    for k in [stages] + list(range(1, stages + 1)):
        cv = canvas_class(advance if k == stages and not sprites else w, HEIGHT, transparent)
        draw_strokes(cv, strokes, 1, 0, total * k / stages + 1e-6, ink)
        sprites.append(cv)
    return sprites


# The declaration's words, written on the parchment in the pen's script (letters only).
DECLARATION_TEXT = [
    "When a Crown forgets the rights",
    "of its people and taxes them without",
    "their voice the people may rightly",
    "dissolve the bonds that tied them",
    "We the Congress of these colonies",
    "declare them free and independent",
    "with full power to make war and peace",
    "and trade as free nations may do",
]


def declaration_picture(canvas_class, shade, noise):
    """The parchment: a heading in large script, paragraphs of small script, and the line
    where the leader signs (the pen starts at 126, 148 and the name rises to the right)."""
    w, h = 320, 200
    cv = canvas_class(w, h)
    for y in range(h):
        for x in range(w):
            edge = min(x, y, w - 1 - x, h - 1 - y)
            v = 13 + noise(x, y, 30) * 2
            if edge < 6:
                v -= (6 - edge) * 0.8
            cv.px[y * w + x] = shade("parchment", v)
    ink = shade("wood", 1)
    # The heading: a row of large capitals, written with the pen's own strokes.
    title = "IN CONGRESS"
    x = (w - sum(6 if ch == " " else letter_width(parse(CAPITALS[ch])) for ch in title)) // 2
    for ch in title:
        if ch == " ":
            x += 6
            continue
        strokes = parse(CAPITALS[ch])
        draw_strokes(cv, strokes, x, 10, path_length(strokes) + 1, ink)
        x += letter_width(strokes)
    # The text, in the pen's own small script, line by line above the place of the name.
    for row, line in enumerate(DECLARATION_TEXT):
        x = 30 if row in (0, 4) else 20
        top = 24 + row * 12
        for ch in line:
            if ch == " ":
                x += 4
                continue
            strokes = parse(CAPITALS[ch] if ch.isupper() else SMALLS[ch])
            if x + letter_width(strokes) >= w - 16:
                break
            draw_strokes(cv, strokes, x, top, path_length(strokes) + 1, ink)
            x += letter_width(strokes)
    # The signature's line, rising gently to the right under the place of the name.
    for sx in range(118, 250):
        cv.set(sx, 165 - (sx - 118) * 3 // 10, shade("wood", 4))
    cv.frame(3, 3, w - 3, h - 3, shade("wood", 3))
    return cv


def make_declaration(pack, canvas_class, shade, noise, transparent):
    pack.picture("DECOIND", declaration_picture(canvas_class, shade, noise), True)
    ink = shade("wood", 1)
    for ch, strokes in CAPITALS.items():
        pack.sprites(f"DEC-UPP{ch}",
                     written_stages(canvas_class, parse(strokes), CAPITAL_STAGES, ink, transparent))
    for ch, strokes in SMALLS.items():
        pack.sprites(f"DEC-LOW{ch}",
                     written_stages(canvas_class, parse(strokes), SMALL_STAGES, ink, transparent))
    pack.sprites("DEC-SQIG",
                 written_stages(canvas_class, parse(FLOURISH), FLOURISH_STAGES, ink, transparent))


if __name__ == "__main__":
    import tool_options

    raise SystemExit(tool_options.module(__file__, "make_assets.py"))
