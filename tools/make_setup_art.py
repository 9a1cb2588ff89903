"""The new game's choice screens of keStu's asset pack: CUSTOMIZ (the world's four options, three
values each), DIFFICUL (the five levels) and NATIONS (the four powers).

The game draws over such a picture only the chosen box: a frame one pixel inside its edges and
two centred lines of the tiny font, each first in black one pixel to the right and then in the
box's colour; every other box is the picture itself. So the picture carries every choice: its
box, its picture, and its two lines at the very places the game writes them, in a pale ink on a
dark plaque. When a box is chosen the game's coloured letters cover the picture's own exactly.
The plaques are dark so that the boxes' bright colours (10, 9, 14, 13, 12 and the powers'
colours) stand out from them; the titles and the "Click Here When Done" label (colour 254) are
written on light parchment. Each picture carries its palette: 254 a dark ink, 9 a lighter blue.

The words are the built-in texts' (LABELS.TXT's MISC lines, NAMES.TXT's DIFFICULTY and COUNTRY
sections) and the glyphs the font tool rasterised (fonts/FONTTINY.png); without the font no words
are written into the pictures. Called by tools/make_assets.py."""

import math
import os
import struct
import zlib

import make_portrait_art

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEXTS = os.path.join(ROOT, "src", "platform", "assets", "game_text")

# The pictures' own colours (6-bit levels), over the pack's palette.
INK = (6, 3, 1)
# The boxes' colours stand on dark plaques: 9 a lighter blue, 10 the bright green that the
# pack's palette makes a deep green for the reports' parchment.
SETUP_COLOURS = {254: INK, 9: (29, 37, 63), 10: (21, 63, 21)}

# MISC lines (counted from 0) that the screens write.
MISC_OPTION_NAMES, MISC_OPTION_VALUES = 144, 148
MISC_DIFFICULTY_LABELS, MISC_POWER_TRAITS = 165, 173


# ---- the texts -----------------------------------------------------------------------------

def section(file_name, name):
    """The lines of a section of a built-in text file ("_" is a blank line)."""
    with open(os.path.join(TEXTS, file_name), encoding="latin-1") as f:
        lines = [line.rstrip("\r\n") for line in f]
    start = lines.index("@" + name) + 1
    out = []
    for line in lines[start:]:
        if line.startswith("@"):
            break
        out.append("" if line == "_" else line)
    return out


def words():
    misc = section("LABELS.TXT", "MISC")
    return {
        "option_names": misc[MISC_OPTION_NAMES:MISC_OPTION_NAMES + 4],
        "option_values": misc[MISC_OPTION_VALUES:MISC_OPTION_VALUES + 12],
        "difficulty_labels": misc[MISC_DIFFICULTY_LABELS:MISC_DIFFICULTY_LABELS + 5],
        "traits": misc[MISC_POWER_TRAITS:MISC_POWER_TRAITS + 4],
        "difficulty_names": section("NAMES.TXT", "DIFFICULTY")[:5],
        "countries": [line.split(",")[0].strip() for line in section("NAMES.TXT", "COUNTRY")[:4]],
    }


# ---- the font ------------------------------------------------------------------------------

def read_png_rgba(path):
    """(width, height, rows of (r, g, b, a)) of an 8-bit PNG (RGBA, RGB or paletted)."""
    with open(path, "rb") as f:
        data = f.read()
    at, header, palette, alpha, idat = 8, None, None, None, b""
    while at + 8 <= len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            alpha = list(body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    w, h, depth, colour_type, _, _, interlace = header
    channels = {6: 4, 2: 3, 3: 1}.get(colour_type)
    if depth != 8 or channels is None or interlace:
        raise ValueError(path + ": an 8-bit PNG without interlace expected")
    raw = zlib.decompress(idat)
    stride = w * channels
    rows, previous = [], bytearray(stride)
    for y in range(h):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        if colour_type == 6:
            rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(w)])
        elif colour_type == 2:
            rows.append([tuple(line[x * 3:x * 3 + 3]) + (255,) for x in range(w)])
        else:
            rows.append([palette[i] + ((alpha[i] if alpha and i < len(alpha) else 255),)
                         for i in line])
    return w, h, rows


class Font:
    """A glyph grid as the pack's font converter reads it: 16 x 8 cells, the last row of a cell
    marking the glyph's width with a green pixel; white pixels are the glyph's."""

    def __init__(self, path):
        w, h, rows = read_png_rgba(path)
        cw, ch = w // 16, h // 8
        self.height = ch - 1
        self.widths, self.glyphs = {}, {}
        for c in range(1, 128):
            x0, y0 = (c & 15) * cw, (c >> 4) * ch
            width = cw
            for x in range(cw):
                r, g, b, a = rows[y0 + ch - 1][x0 + x]
                if a >= 128 and g > 128 and r < 128 and b < 128:
                    width = x
                    break
            self.widths[c] = width
            self.glyphs[c] = [(x, y) for y in range(self.height) for x in range(width)
                              if rows[y0 + y][x0 + x][3] >= 128 and
                              min(rows[y0 + y][x0 + x][:3]) > 128]

    def width(self, text):
        return sum(self.widths.get(ord(ch), 0) for ch in text)

    def draw(self, cv, text, x, y, colour):
        for ch in text:
            c = ord(ch)
            for gx, gy in self.glyphs.get(c, []):
                cv.set(x + gx, y + gy, colour)
            x += self.widths.get(c, 0)

    def draw_centred(self, cv, text, x, width, y, colour):
        """At the place where the game's tiny_text_draw_centered puts it."""
        at = x + (width >> 1) - ((self.width(text) - 1) >> 1)
        self.draw(cv, text, max(0, at), y, colour)


# ---- the common parts ----------------------------------------------------------------------

def parchment(cv, shade, noise, x0, y0, x1, y1, seed, level=13):
    for y in range(y0, y1):
        for x in range(x0, x1):
            cv.set(x, y, shade("parchment", level + noise(x, y, seed) * 2))


def chart_ground(cv, shade, noise, seed):
    """The screens' ground: an old sea chart, parchment with rhumb lines and a compass rose."""
    parchment(cv, shade, noise, 0, 0, cv.w, cv.h, seed, 11)
    cx, cy = cv.w * 0.62, cv.h * 0.5
    for k in range(16):
        a = k * math.pi / 8
        for t in range(0, 400, 3):
            cv.set(int(cx + math.cos(a) * t), int(cy + math.sin(a) * t), shade("parchment", 8))


def plaque(cv, shade, x0, y0, x1, y1):
    """The dark plaque that a box's two lines are written on."""
    cv.rect(x0, y0, x1, y1, shade("wood", 1))
    cv.rect(x0, y0, x1, y0 + 1, shade("wood", 3))


def box_edge(cv, shade, x, y, w, h):
    cv.frame(x, y, x + w, y + h, shade("wood", 2))


def sky_and_sea(cv, shade, x0, y0, x1, y1, horizon, storm=0):
    for y in range(y0, y1):
        for x in range(x0, x1):
            if y < horizon:
                c = shade("grey", 6 + (y - y0) * 3 // max(1, horizon - y0)) if storm >= 3 \
                    else shade("sea", 14 - storm - (horizon - y) * 3 // max(1, horizon - y0))
            else:
                c = shade("sea", 7 - storm + ((x * 3 + y * 5) % 7 == 0))
            cv.set(x, y, c)


def ship(cv, shade, x, y, size=1.0, heel=0):
    s = size
    cv.polygon([(x - 9 * s, y), (x + 9 * s, y), (x + 6 * s, y + 4 * s), (x - 6 * s, y + 4 * s)],
               shade("wood", 3))
    cv.rect(int(x), int(y - 12 * s), int(x) + 1, int(y), shade("wood", 2))
    cv.polygon([(x - 6 * s + heel, y - 11 * s), (x + 6 * s + heel, y - 11 * s),
                (x + 5 * s, y - 2 * s), (x - 5 * s, y - 2 * s)], shade("parchment", 15))


# ---- DIFFICUL -------------------------------------------------------------------------------

def difficulty_box(level):
    e = level + 1
    return e % 3 * 105 + 23, e // 3 * 96 + 6 + (1 if e < 6 else 0), 68, 90


def difficulty_look(level, shade):
    L = make_portrait_art.Look
    return [
        L(hair=shade("earth", 6), hat="straw", coat=("sand", 8), collar="cravat",
          collar_colour=shade("parchment", 13), mood=0, background=("sea", 13)),
        L(skin=("sand", 10), hair=shade("earth", 3), hair_style="long", hat="fur",
          hat_colour=shade("grey", 5), coat=("earth", 9), collar="none", background=("sea", 13)),
        L(hair=shade("earth", 2), hat="morion", coat=("red", 6), collar="ruff",
          beard=shade("earth", 2), background=("sea", 12)),
        L(hair=shade("grey", 13), hair_style="wig", hat="tricorn", hat_colour=0,
          coat=("sea", 4), trim=shade("gold", 12), background=("sea", 12)),
        L(hair=shade("earth", 3), hair_style="long", hat="crown", coat=("red", 9),
          collar="ermine", mood=2, background=("grey", 7)),
    ][level]


def difficulty_picture(Canvas, shade, noise, font, text):
    cv = Canvas(320, 200)
    chart_ground(cv, shade, noise, 33)
    # The title panel (0, 0, 128 x 103): the game writes its two lines and the label on it.
    parchment(cv, shade, noise, 2, 2, 126, 101, 34, 13)
    cv.frame(1, 1, 127, 102, shade("wood", 3))
    for level in range(5):
        x, y, w, h = difficulty_box(level)
        # Above the words, the man of the level; below them, the voyage: calm for the easiest,
        # a storm for the toughest, and as many stars as the level's place.
        cv.rect(x + 1, y + 1, x + w - 1, y + 36, 0)
        make_portrait_art.ground(cv, shade, difficulty_look(level, shade), x + 2, y + 2,
                                 x + w - 2, y + 36)
        make_portrait_art.bust(cv, shade, difficulty_look(level, shade), x + 12, y + 3, 44, 33)
        sky_and_sea(cv, shade, x + 2, y + 54, x + w - 2, y + h - 2, y + 70, level)
        if level >= 3:  # lightning
            for k in range(6):
                cv.set(x + 14 + k % 2 + k, y + 56 + k * 2, 15)
                cv.set(x + 15 + k % 2 + k, y + 57 + k * 2, 14)
        ship(cv, shade, x + w // 2, y + 72 + (level % 2), 1.0, level // 2)
        for k in range(level + 1):
            sx = x + w // 2 - level * 5 + k * 10
            cv.polygon([(sx, y + 78), (sx + 3, y + 84), (sx, y + 86), (sx - 3, y + 84)],
                       shade("gold", 14))
            cv.set(sx, y + 82, shade("gold", 8))
        plaque(cv, shade, x + 2, y + 36, x + w - 2, y + 54)
        box_edge(cv, shade, x, y, w, h)
        if font is not None:
            name = text["difficulty_names"][level].upper() + ":"
            font.draw_centred(cv, name, x, w, y - font.height + 44, shade("parchment", 14))
            font.draw_centred(cv, text["difficulty_labels"][level], x, w, y + 46,
                              shade("parchment", 14))
    return cv


# ---- NATIONS --------------------------------------------------------------------------------

def power_box(n):
    return n % 2 * 99 + 112, n // 2 * 91 + 13, 88, 82


def big_flag(cv, nation, flag_cloth, x, y, w, h):
    """The power's flag of w x h on its staff, the cloth waving: every six columns it falls a
    pixel and rises again."""
    Canvas = type(cv)
    cloth = Canvas(w, h)
    flag_cloth(cloth, nation, 0, 0, w, h)
    for fy in range(h):
        for fx in range(w):
            wave = 1 if fx % 12 >= 6 else 0
            cv.set(x + fx, y + fy + wave, cloth.px[fy * w + fx])


def nations_picture(Canvas, shade, noise, font, text, flag_cloth):
    cv = Canvas(320, 200)
    chart_ground(cv, shade, noise, 35)
    # The title column (0-111): the game writes its two lines at rows 40 and 50 and the label
    # at row 182.
    parchment(cv, shade, noise, 2, 2, 110, 198, 36, 13)
    cv.frame(1, 1, 111, 199, shade("wood", 3))
    for n in range(4):
        x, y, w, h = power_box(n)
        # The power's flag on its staff before the sea, its leader beside it.
        sky_and_sea(cv, shade, x + 1, y + 10, x + w - 1, y + 72, y + 52)
        cv.rect(x + 8, y + 14, x + 9, y + 68, shade("wood", 2))
        big_flag(cv, n, flag_cloth, x + 9, y + 15, 34, 20)
        look = make_portrait_art.leader_look(n, shade)
        look.background = ("sea", 13)
        make_portrait_art.bust(cv, shade, look, x + 44, y + 28, 40, 44)
        ship(cv, shade, x + 24, y + 60, 0.6)
        plaque(cv, shade, x + 1, y + 1, x + w - 1, y + 10)
        plaque(cv, shade, x + 1, y + 72, x + w - 1, y + h - 1)
        box_edge(cv, shade, x, y, w, h)
        if font is not None:
            name = text["countries"][n].upper() + ":"
            font.draw_centred(cv, name, x, w, y + 2, shade("parchment", 14))
            font.draw_centred(cv, text["traits"][n], x, w, y - font.height + 80,
                              shade("parchment", 14))
    return cv


# ---- CUSTOMIZ -------------------------------------------------------------------------------

def option_box(option, value):
    return 76 * option + 10, 60 * value + 16 - (1 if value > 1 else 0), 72, 48


def land(cv, shade, x0, y0, x1, y1, islands, ramp="grass", level=8, sea=9):
    """Sea with islands: (centre x, centre y, radius x, radius y) in the box's own units."""
    for y in range(y0, y1):
        for x in range(x0, x1):
            c = shade("sea", sea + ((x + 2 * y) % 9 == 0))
            for cx, cy, rx, ry in islands:
                d = ((x - x0 - cx) / rx) ** 2 + ((y - y0 - cy) / ry) ** 2
                if d <= 1.0:
                    c = shade(ramp, level + (1 if d < 0.4 else 0) - (2 if d > 0.8 else 0))
            cv.set(x, y, c)


def option_scene(cv, shade, option, value, x, y, w, h):
    x0, y0, x1, y1 = x + 1, y + 1, x + w - 1, y + h - 1
    if option == 0:  # the land's size: a small island, a larger one, a wide one
        land(cv, shade, x0, y0, x1, y1, [[(46, 39, 12, 6)], [(35, 23, 24, 19)],
                                          [(35, 23, 40, 25)]][value])
    elif option == 1:  # landforms: many islets, a few islands, one continent
        shapes = [[(8, 7, 6, 5), (26, 5, 6, 4), (50, 9, 7, 5), (12, 38, 7, 5), (38, 40, 6, 5),
                   (60, 36, 6, 6)],
                  [(14, 10, 14, 9), (54, 38, 15, 9), (56, 6, 8, 5)],
                  [(35, 23, 40, 21), (4, 44, 10, 6)]][value]
        land(cv, shade, x0, y0, x1, y1, shapes)
    elif option == 2:  # temperature: tundra and snow, green fields, sand and palms
        ramp, level = [("snow", 10), ("grass", 8), ("sand", 11)][value]
        land(cv, shade, x0, y0, x1, y1, [(35, 23, 32, 20)], ramp, level)
        if value == 0:
            for px in range(x0 + 10, x1 - 10, 12):
                cv.polygon([(px, y0 + 12), (px + 5, y0 + 2), (px + 10, y0 + 12)],
                           shade("rock", 9))
                cv.polygon([(px + 3, y0 + 6), (px + 5, y0 + 2), (px + 7, y0 + 6)], 15)
        elif value == 2:
            for px in (x0 + 14, x0 + 48):
                cv.rect(px, y0 + 36, px + 1, y0 + 44, shade("wood", 5))
                for dx in (-4, -2, 2, 4):
                    cv.set(px + dx, y0 + 36 + abs(dx) // 2, shade("forest", 9))
                    cv.set(px + dx // 2, y0 + 36, shade("forest", 9))
            cv.disc(x1 - 10, y0 + 7, 4, 14)
    else:  # climate: dry, usual, wet
        ramp, level = [("sand", 9), ("grass", 8), ("marsh", 7)][value]
        land(cv, shade, x0, y0, x1, y1, [(35, 23, 33, 21)], ramp, level)
        if value == 0:
            for px in (x0 + 12, x0 + 52):  # cactus
                cv.rect(px, y0 + 35, px + 2, y0 + 44, shade("forest", 7))
                cv.rect(px - 2, y0 + 38, px, y0 + 39, shade("forest", 7))
                cv.rect(px + 2, y0 + 37, px + 4, y0 + 38, shade("forest", 7))
        elif value == 1:
            for px in range(x0 + 8, x1 - 4, 14):
                cv.disc(px, y0 + 40, 3, shade("forest", 6))
        else:
            for k in range(14):  # rain
                rx = x0 + 3 + (k * 11) % (w - 6)
                ry = y0 + 2 + (k * 7) % 10
                cv.rect(rx, ry, rx + 1, ry + 3, shade("sea", 13))
                ry = y0 + 34 + (k * 5) % 9
                cv.rect(rx, ry, rx + 1, ry + 3, shade("sea", 13))


def customiz_picture(Canvas, shade, noise, font, text):
    cv = Canvas(320, 200)
    chart_ground(cv, shade, noise, 32)
    # The title's strip (rows 0-15) and the label's (183-199): light parchment for the ink.
    parchment(cv, shade, noise, 0, 0, 320, 15, 37, 13)
    parchment(cv, shade, noise, 0, 184, 320, 200, 38, 13)
    for option in range(4):
        for value in range(3):
            x, y, w, h = option_box(option, value)
            option_scene(cv, shade, option, value, x, y, w, h)
            plaque(cv, shade, x + 1, y + 16, x + w - 1, y + 32)
            box_edge(cv, shade, x, y, w, h)
            if font is not None:
                name = text["option_names"][option] + ":"
                font.draw_centred(cv, name, x, w, y - font.height + 23, shade("parchment", 14))
                font.draw_centred(cv, text["option_values"][3 * option + value], x, w, y + 25,
                                  shade("parchment", 14))
    return cv


def tiny_font(path):
    """The tiny font's glyphs, or None without the font."""
    return Font(path) if path and os.path.isfile(path) else None


def make_setup_pictures(pack, Canvas, shade, noise, font, flag_cloth):
    text = words()
    pack.picture("CUSTOMIZ", customiz_picture(Canvas, shade, noise, font, text), True,
                 SETUP_COLOURS)
    pack.picture("DIFFICUL", difficulty_picture(Canvas, shade, noise, font, text), True,
                 SETUP_COLOURS)
    pack.picture("NATIONS", nations_picture(Canvas, shade, noise, font, text, flag_cloth),
                 True, SETUP_COLOURS)


if __name__ == "__main__":
    import tool_options

    raise SystemExit(tool_options.module(__file__, "make_assets.py"))
