"""The pack's tiny font (FONTTINY), drawn pixel by pixel.

The game lays its small texts out for a font of glyphs six rows high whose letters and digits
take four columns with the space after them: the colony screen's "CHANGE" button has 30 columns
(the label's width plus 5, so at most 25 for six letters), the Europe screen's prices ("12/13")
stand centred in cells of 17 free columns, and the help hint "(F1: Help)" sits just above a box's
3-pixel frame. A TrueType face rasterised at that size loses its shapes, so the glyphs are drawn
here: capitals, digits and signs in rows 0-4, the small letters' bodies in rows 1-4 with
ascenders from row 0, descenders in row 5; three columns of ink and one of space, four and one
for N and "@", five and one for M, W, m and w, one or two and one for narrow signs; "(" has a
blank column before it, so that ")(" ("(52 Hammers)(20 Tools)") reads as two brackets apart.

Three characters are the game's own signs: "#" a blank as wide as a digit (the menus align
numbers with it), "[" an empty check box and "]" a ticked one (a check-box dialog writes "[ "
before each option and shows "]" for a ticked box), squares as high as the capitals. The texts'
marks "~" (the hot key), "{" and "}" (the highlight) and "|" (the end of the drawn text) are
blanks of no width: the boxes and menus take no room for them, and a line drawn whole, as a
disabled menu line is, must not show them.

The file is the glyph grid that the pack's font converter reads (as tools/font_strip.cpp writes
it): 16 x 8 cells, cell (c AND 15, c / 16) holding character c, the cell's last row marking the
glyph's width with a green pixel; glyph pixels white, the rest transparent.
"""

import struct
import zlib

CELL_WIDTH, CELL_HEIGHT = 7, 7

# Each glyph: its rows from the top, "#" ink; the width is the rows' length plus one column of
# space. Rows left out at the bottom are blank.
GLYPHS = {
    " ": ["..", ], "!": ["#", "#", "#", ".", "#"], '"': ["#.#", "#.#"],
    "$": [".##", "##.", ".#.", ".##", "##."], "%": ["#.#", "..#", ".#.", "#..", "#.#"],
    "&": [".#.", "#.#", ".#.", "#.#", ".##"], "'": ["#", "#"],
    "(": ["..#", ".#.", ".#.", ".#.", "..#"], ")": ["#.", ".#", ".#", ".#", "#."],
    "*": ["...", "#.#", ".#.", "#.#"], "+": ["...", ".#.", "###", ".#."],
    ",": ["..", "..", "..", "..", ".#", "#."], "-": ["...", "...", "###"],
    ".": [".", ".", ".", ".", "#"], "/": [".#", ".#", "#.", "#.", "#."],
    "0": ["###", "#.#", "#.#", "#.#", "###"], "1": [".#", "##", ".#", ".#", ".#"],
    "2": ["##.", "..#", ".#.", "#..", "###"], "3": ["##.", "..#", ".#.", "..#", "##."],
    "4": ["#.#", "#.#", "###", "..#", "..#"], "5": ["###", "#..", "##.", "..#", "##."],
    "6": [".##", "#..", "###", "#.#", "###"], "7": ["###", "..#", ".#.", ".#.", ".#."],
    "8": ["###", "#.#", "###", "#.#", "###"], "9": ["###", "#.#", "###", "..#", "##."],
    ":": [".", "#", ".", "#"], ";": ["..", ".#", "..", ".#", "#."],
    "<": ["..#", ".#.", "#..", ".#.", "..#"], "=": ["...", "###", "...", "###"],
    ">": ["#..", ".#.", "..#", ".#.", "#.."], "?": ["##.", "..#", ".#.", "...", ".#."],
    "@": [".##.", "#..#", "#.##", "#...", ".##."],
    "A": [".#.", "#.#", "###", "#.#", "#.#"], "B": ["##.", "#.#", "##.", "#.#", "##."],
    "C": [".##", "#..", "#..", "#..", ".##"], "D": ["##.", "#.#", "#.#", "#.#", "##."],
    "E": ["###", "#..", "##.", "#..", "###"], "F": ["###", "#..", "##.", "#..", "#.."],
    "G": [".##", "#..", "#.#", "#.#", ".##"], "H": ["#.#", "#.#", "###", "#.#", "#.#"],
    "I": ["###", ".#.", ".#.", ".#.", "###"], "J": ["..#", "..#", "..#", "#.#", ".#."],
    "K": ["#.#", "#.#", "##.", "#.#", "#.#"], "L": ["#..", "#..", "#..", "#..", "###"],
    "M": ["#...#", "##.##", "#.#.#", "#...#", "#...#"],
    "N": ["#..#", "##.#", "#.##", "#..#", "#..#"],
    "O": [".#.", "#.#", "#.#", "#.#", ".#."], "P": ["##.", "#.#", "##.", "#..", "#.."],
    "Q": [".#.", "#.#", "#.#", "#.#", ".##"], "R": ["##.", "#.#", "##.", "#.#", "#.#"],
    "S": [".##", "#..", ".#.", "..#", "##."], "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "U": ["#.#", "#.#", "#.#", "#.#", "###"], "V": ["#.#", "#.#", "#.#", ".#.", ".#."],
    "W": ["#...#", "#...#", "#.#.#", "##.##", "#...#"],
    "X": ["#.#", "#.#", ".#.", "#.#", "#.#"], "Y": ["#.#", "#.#", ".#.", ".#.", ".#."],
    "Z": ["###", "..#", ".#.", "#..", "###"],
    "\\": ["#.", "#.", ".#", ".#", ".#"], "^": [".#.", "#.#"],
    "_": ["...", "...", "...", "...", "...", "###"], "`": ["#.", ".#"],
    "a": ["...", "##.", "..#", "#.#", ".##"], "b": ["#..", "##.", "#.#", "#.#", "##."],
    "c": ["...", ".##", "#..", "#..", ".##"], "d": ["..#", ".##", "#.#", "#.#", ".##"],
    "e": ["...", ".#.", "###", "#..", ".##"], "f": [".#", "#.", "##", "#.", "#."],
    "g": ["...", ".##", "#.#", ".##", "..#", "##."], "h": ["#..", "##.", "#.#", "#.#", "#.#"],
    "i": ["#", ".", "#", "#", "#"], "j": [".#", "..", ".#", ".#", ".#", "#."],
    "k": ["#..", "#.#", "##.", "#.#", "#.#"], "l": ["#", "#", "#", "#", "#"],
    "m": [".....", "##.#.", "#.#.#", "#.#.#", "#.#.#"],
    "n": ["...", "##.", "#.#", "#.#", "#.#"], "o": ["...", ".#.", "#.#", "#.#", ".#."],
    "p": ["...", "##.", "#.#", "#.#", "##.", "#.."],
    "q": ["...", ".##", "#.#", "#.#", ".##", "..#"],
    "r": ["...", "#.#", "##.", "#..", "#.."], "s": ["...", ".##", "#..", "..#", "##."],
    "t": [".#.", "###", ".#.", ".#.", "..#"], "u": ["...", "#.#", "#.#", "#.#", ".##"],
    "v": ["...", "#.#", "#.#", ".#.", ".#."], "w": [".....", "#...#", "#.#.#", "#.#.#", ".#.#."],
    "x": ["...", "#.#", ".#.", ".#.", "#.#"], "y": ["...", "#.#", "#.#", ".##", "..#", "##."],
    "z": ["...", "###", "..#", ".#.", "###"],
}

# The texts' marks, blanks of no width.
MARKS = "~{}|"

# The check boxes: five pixels square; the ticked one with a tick from the left middle down to
# the bottom and up to the top right corner.
CHECK_BOXES = {
    "[": ["#####", "#...#", "#...#", "#...#", "#####"],
    "]": ["#####", "#..##", "##.##", "#.#.#", "#####"],
}


def glyph_table():
    """Character code -> (width, rows)."""
    table = {}
    for ch, rows in list(GLYPHS.items()) + list(CHECK_BOXES.items()):
        width = max(len(r) for r in rows) + 1
        if len(rows) > CELL_HEIGHT - 1 or width > CELL_WIDTH - 1:
            raise SystemExit("make_tiny_font: glyph %r does not fit its cell" % ch)
        table[ord(ch)] = (width, rows)
    # "#": a blank as wide as a digit.
    table[ord("#")] = (table[ord("0")][0], [])
    for mark in MARKS:
        table[ord(mark)] = (0, [])
    return table


def write_tiny_font(path):
    w, h = CELL_WIDTH * 16, CELL_HEIGHT * 8
    rgba = bytearray(w * h * 4)

    def put(x, y, rgb):
        at = (y * w + x) * 4
        rgba[at:at + 4] = bytes(rgb + (255,))

    for code, (width, rows) in glyph_table().items():
        x0, y0 = (code & 15) * CELL_WIDTH, (code >> 4) * CELL_HEIGHT
        for y, row in enumerate(rows):
            for x, mark in enumerate(row):
                if mark == "#":
                    put(x0 + x, y0 + y, (255, 255, 255))
        put(x0 + width, y0 + CELL_HEIGHT - 1, (0, 255, 0))
    # Characters without a glyph: no width.
    for code in range(1, 128):
        if code not in glyph_table():
            put((code & 15) * CELL_WIDTH, (code >> 4) * CELL_HEIGHT + CELL_HEIGHT - 1, (0, 255, 0))
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        raw += rgba[y * w * 4:(y + 1) * w * 4]

    def chunk(kind, data):
        body = kind + data
        crc = zlib.crc32(body) & 0xFFFFFFFF
        return struct.pack(">I", len(data)) + body + struct.pack(">I", crc)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    import tool_options

    raise SystemExit(tool_options.module(__file__, "make_assets.py"))
