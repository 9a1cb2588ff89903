#!/usr/bin/env python3
"""Writes the project's own asset pack: procedural art from which keStu builds the game's files.

usage: make_assets.py OUT_DIR [--font-tool PROGRAM --font-dir DIR] [--sound-tool PROGRAM]

OUT_DIR receives:
  layout.txt                 picture palette flags, sprite set headers and hot spots
  manifest.txt               every game file name the pack serves, one a line
  sprite_sizes.txt           every sprite's size: SET NUMBER WIDTH HEIGHT, numbered from 1 as
                             the game's sheets count them (the tests read their sizes here)
  palette/OSTRELL.gpl        the game's 256-colour palette (GIMP palette)
  palette/CYCLE.DAT.hex      the colour cycles (34 bytes)
  pictures/NAME.png          full pictures, paletted with the game's palette
  sprites/NAME/000.png ...   sprite sets, paletted, index 253 transparent
  fonts/NAME.png             glyph grids, rasterised by the font tool (tools/font_strip.cpp);
                             the tiny font drawn by tools/make_tiny_font.py
  data/...                   the error database and the report texts
  sound/music/XX.ogg         the music tracks, sound/effects/XX.wav the sound cues, rendered
                             from tools/make_sounds.py's scores by the sound tool
                             (tools/sound_tool.cpp); left out without the tool
  map/AMER2.MP.hex           the stand-in map of the Americas (tools/make_america.py)
  text/                      present and empty until later modules need it

The font tool is optional so that the pack's other parts can be written without it; without it
no fonts are written, the drawn tiny font neither (and the manifest says so by leaving them
out).
"""

import math
import os
import struct
import random
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tool_options  # noqa: E402
import make_america  # noqa: E402
import make_tiny_font  # noqa: E402
import make_building_art  # noqa: E402
import make_declaration_art  # noqa: E402
import make_error_db  # noqa: E402
import make_icon_art  # noqa: E402
import make_portrait_art  # noqa: E402
import make_report_art  # noqa: E402
import make_setup_art  # noqa: E402
import make_show_art  # noqa: E402
import make_sounds  # noqa: E402
import make_terrain_art  # noqa: E402
import make_woodcuts  # noqa: E402

TRANSPARENT = 253

# ---- PNG writing --------------------------------------------------------------------------


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png_indexed(path, width, height, pixels, palette_rgb, transparent=None):
    """pixels: bytes of width x height indices; palette_rgb: 256 (r, g, b) 8-bit tuples."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw += pixels[y * width:(y + 1) * width]
    plte = bytes(v for rgb in palette_rgb for v in rgb)
    data = b"\x89PNG\r\n\x1a\n"
    data += png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    data += png_chunk(b"PLTE", plte)
    if transparent is not None:
        alpha = bytearray([255] * 256)
        alpha[transparent] = 0
        data += png_chunk(b"tRNS", bytes(alpha))
    data += png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += png_chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ---- The palette ----------------------------------------------------------------------------
# 6-bit levels. 0-15 the standard VGA colours (the game's texts use 15, 7 and 8); 16-31 a grey
# ramp; then 16-colour ramps for the terrain, wood, parchment, water and the symbols; 224-231
# the cycled sea shimmer; 253 the transparent marker (never drawn); 255 white.

VGA16 = [(0, 0, 0), (0, 0, 42), (0, 42, 0), (0, 42, 42), (42, 0, 0), (42, 0, 42), (42, 21, 0),
         (42, 42, 42), (21, 21, 21), (21, 21, 63), (21, 63, 21), (21, 63, 63), (63, 21, 21),
         (63, 21, 63), (63, 63, 21), (63, 63, 63)]

# The reports write in VGA colour 10 on their parchment: the economy report the gains of the
# trade with Europe (tons and money). The bright green of the VGA colours stood 1.0 : 1 from the parchment; the pack
# makes it a deep green that stands 5.2 : 1 from the reports' parchment (steps 11-15) and up.
# The new game's choice screens, whose boxes stand on dark plaques, keep the bright green in
# their pictures' palettes (tools/make_setup_art.py).
VGA_GREEN = 10
VGA_GREEN_ON_PARCHMENT = (2, 22, 2)
# The native affairs report writes each tribe's name and level in its colour (NAMES.TXT's
# TRIBES: 47, 11, 15, 175; the tribe whose colour is the dark grey 8 in 12) over a black
# shadow, on the dark plates that it fills under each listed tribe's first line in colour 112,
# the darkest step of the wood (src/game/reports/report_natives.cpp): each stands 4.5 : 1 from
# the plate and from the shadow. Its picture REPORT1 is plain parchment.
NATIVE_REPORT_INKS = (47, 11, 15, 175, 12)
NATIVE_REPORT_PLATE = 112

# (name, first index, dark colour, light colour) in 8-bit RGB; 16 steps each.
RAMPS = [
    ("grey", 16, (8, 8, 8), (250, 250, 250)),
    ("grass", 32, (20, 60, 20), (150, 210, 110)),
    ("forest", 48, (10, 40, 20), (90, 150, 80)),
    ("earth", 64, (50, 30, 15), (200, 160, 110)),
    ("sand", 80, (120, 95, 50), (250, 230, 170)),
    ("sea", 96, (5, 20, 60), (90, 150, 220)),
    ("wood", 112, (45, 25, 10), (200, 140, 80)),
    ("parchment", 128, (120, 100, 70), (250, 240, 210)),
    ("snow", 144, (110, 120, 140), (250, 252, 255)),
    ("rock", 160, (40, 38, 36), (190, 180, 170)),
    ("marsh", 176, (30, 45, 30), (140, 160, 100)),
    ("red", 192, (60, 5, 5), (250, 120, 100)),
    ("gold", 208, (80, 55, 0), (255, 230, 120)),
]
SEA_CYCLE = 224  # eight colours that the colour cycling rotates
NAMED = {}

# The game's text colours are palette indices that sit inside the ramps (NAMES.TXT's COLORS
# line: 68 plain, 149 highlighted, 121 the fill behind a selected line or an open menu title).
# Each is a colour of its own instead of a step of its ramp, and the art that asks for that step
# gets the next one. Every text of the menu bar, the status panel, the boxes and the wood panels
# is drawn in a dark ink on a pale wood: the plain ink a near black, the highlighted words a deep
# red and the selection a pale cream, so that each ink stands at least 4.5 : 1 (relative
# luminance) from every colour of the wood behind it (pale_wood_picture; build_palette checks
# it). The earlier mid-brown wood with a pale blue-grey highlight gave 2.6 : 1 and 2.0 : 1.
TEXT_PLAIN = 68
TEXT_HIGHLIGHTED = 149
TEXT_SELECTED = 121
# The grey of the disabled lines (NAMES.TXT's COLORS line): a step of the rock ramp, a warm grey
# that stands 4.5 : 1 from the pale wood as the other inks do.
TEXT_GREY = 163
# The reports write their title in 144, their subtitle in 145 and their lines in 146 (steps 0-2
# of the snow ramp) on parchment: a dark blue, a dark red-brown and the plain ink. As steps of
# their ramp they were a blue-grey that stood 3 : 1 from the parchment.
REPORT_TITLE, REPORT_SUBTITLE, REPORT_TEXT = 144, 145, 146
# The colony screen writes the goods' stocks in 61 (a step of the forest ramp) on the dark foot
# of the goods cells: a light green of its own. From 100 on it writes the hundreds in 148 (a
# step of the snow ramp): the same green, so that "100" reads as one number in one colour. A
# paler green of its own made the "1" read as a pale mark apart from "00", and a warm white as
# a part of the icon above.
GOODS_STOCK, GOODS_HUNDREDS = 61, 148
# The dark foot of the goods cells (a step of the sea ramp), which both colours are checked on.
GOODS_FOOT = ("sea", 2)
# The colony screen's information panel below its title, where white and light grey are written.
INFO_PANEL_FOOT = ("sea", 4)
TEXT_COLOURS = {TEXT_PLAIN: (24, 14, 4), TEXT_HIGHLIGHTED: (132, 8, 8),
                TEXT_SELECTED: (246, 234, 196), REPORT_TITLE: (20, 30, 84),
                REPORT_SUBTITLE: (96, 28, 8), REPORT_TEXT: (28, 20, 10),
                GOODS_STOCK: (156, 232, 140), GOODS_HUNDREDS: (156, 232, 140)}
# The status panel's highlight (the unit's orders, the passengers): the data segment's byte
# DS:0836h names VGA colour 1, a deep blue that stands out from the pale wood and from the
# plain ink.
PANEL_HIGHLIGHT = 1
# The pale wood: steps TEXT_WOOD_LOW to TEXT_WOOD_HIGH of the sand ramp.
TEXT_WOOD_RAMP, TEXT_WOOD_LOW, TEXT_WOOD_HIGH = "sand", 9, 13
MIN_TEXT_CONTRAST = 4.5


def relative_luminance(rgb6):
    """The relative luminance (sRGB, as contrast guidelines define it) of a 6-bit colour."""
    def channel(v):
        v = expand(v) / 255.0
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in rgb6)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast_ratio(a, b):
    la, lb = relative_luminance(a), relative_luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def build_palette():
    pal = [(0, 0, 0)] * 256
    for i, c in enumerate(VGA16):
        pal[i] = c
    pal[VGA_GREEN] = VGA_GREEN_ON_PARCHMENT
    for name, first, dark, light in RAMPS:
        NAMED[name] = first
        for k in range(16):
            t = k / 15.0
            rgb = tuple(round(dark[j] + (light[j] - dark[j]) * t) for j in range(3))
            pal[first + k] = tuple(v * 63 // 255 for v in rgb)
    for k in range(8):
        t = 0.5 + 0.5 * math.sin(k * math.pi / 4)
        rgb = (round(20 + 40 * t), round(70 + 60 * t), round(150 + 70 * t))
        pal[SEA_CYCLE + k] = tuple(v * 63 // 255 for v in rgb)
    # Distinct symbol colours 232-252: bright hues for icons.
    for k in range(21):
        h = k / 21.0
        r, g, b = hsv(h, 0.75, 0.95)
        pal[232 + k] = (r * 63 // 255, g * 63 // 255, b * 63 // 255)
    for index, rgb in TEXT_COLOURS.items():
        pal[index] = tuple(v * 63 // 255 for v in rgb)
    pal[TRANSPARENT] = (63, 0, 63)
    pal[254] = (0, 0, 0)
    pal[255] = (63, 63, 63)
    check_text_contrast(pal)
    for ink in (REPORT_TITLE, REPORT_SUBTITLE, REPORT_TEXT, VGA_GREEN):
        for level in range(11, 16):  # the reports' parchment
            ground = pal[NAMED["parchment"] + level]
            if contrast_ratio(pal[ink], ground) < MIN_TEXT_CONTRAST:
                raise SystemExit("make_assets: report colour %d on %s" % (ink, ground))
    if shade("wood", 0) != NATIVE_REPORT_PLATE:
        raise SystemExit("make_assets: the native report's plate is not the wood's darkest step")
    plate = [pal[NATIVE_REPORT_PLATE]]
    for ink in NATIVE_REPORT_INKS:
        for ground in plate + [pal[0]]:
            if contrast_ratio(pal[ink], ground) < MIN_TEXT_CONTRAST:
                raise SystemExit("make_assets: tribe colour %d on %s" % (ink, ground))
    foot = pal[shade(*GOODS_FOOT)]
    for ink in (GOODS_STOCK, GOODS_HUNDREDS):
        if contrast_ratio(pal[ink], foot) < MIN_TEXT_CONTRAST:
            raise SystemExit("make_assets: goods colour %d on %s" % (ink, foot))
    panel = pal[shade(*INFO_PANEL_FOOT)]
    for ink in (15, 7):
        if contrast_ratio(pal[ink], panel) < MIN_TEXT_CONTRAST:
            raise SystemExit("make_assets: colour %d on the information panel %s" % (ink, panel))
    opening = list(pal)
    for index, rgb6 in OPENING_BOX_COLOURS.items():
        opening[index] = rgb6
    check_text_contrast(opening, (252, 253, 254), 55)
    return pal


# The opening's boxes (the opening menu and its dialogs) take their colours from the opening
# menu's picture's palette: 254 the plain ink, 252 the highlighted words, 253 the second colour
# and the frame's light edge, and 55 the selected line's fill, drawn on the pale wood (OPENTILE).
# The pack's palette has a bright symbol hue at 252, the transparent marker at 253 and a
# forest green at 55, which the picture's palette replaces.
OPENING_BOX_COLOURS = {252: (32, 2, 2), 253: (4, 6, 40), 254: (6, 3, 1), 55: (61, 58, 49)}


def check_text_contrast(pal, inks=(TEXT_PLAIN, TEXT_HIGHLIGHTED, PANEL_HIGHLIGHT, TEXT_GREY),
                        selected=TEXT_SELECTED):
    """Refuses a palette in which a text ink is too close to a colour of the pale wood."""
    first = NAMED[TEXT_WOOD_RAMP]
    wood = [pal[first + k] for k in range(TEXT_WOOD_LOW, TEXT_WOOD_HIGH + 1)
            if first + k not in TEXT_COLOURS]
    for ink in inks:
        for ground in wood + [pal[selected]]:
            ratio = contrast_ratio(pal[ink], ground)
            if ratio < MIN_TEXT_CONTRAST:
                raise SystemExit("make_assets: text colour %d on %s gives %.2f : 1" %
                                 (ink, ground, ratio))


def hsv(h, s, v):
    i = int(h * 6) % 6
    f = h * 6 - int(h * 6)
    p, q, t = v * (1 - s), v * (1 - f * s), v * (1 - (1 - f) * s)
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i]
    return round(r * 255), round(g * 255), round(b * 255)


def expand(level):
    """A 6-bit level as the 8-bit value that reduces back to it (v x 63 / 255)."""
    return (level * 255 + 62) // 63


# ---- Drawing helpers ------------------------------------------------------------------------


class Canvas:
    def __init__(self, w, h, fill=0):
        self.w, self.h = w, h
        self.px = bytearray([fill]) * (w * h)

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y * self.w + x] = c

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1):
            self.set(x, y0, c)
            self.set(x, y1 - 1, c)
        for y in range(y0, y1):
            self.set(x0, y, c)
            self.set(x1 - 1, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def polygon(self, points, c):
        ys = [p[1] for p in points]
        for y in range(int(min(ys)), int(math.ceil(max(ys))) + 1):
            yc = y + 0.5
            xs = []
            n = len(points)
            for i in range(n):
                (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(math.ceil(xs[i] - 0.5)), int(math.floor(xs[i + 1] - 0.5)) + 1):
                    self.set(x, y, c)

    def text(self, x, y, s, c):
        for ch in s:
            rows = DIGITS.get(ch)
            if rows:
                for j, row in enumerate(rows):
                    for i, bit in enumerate(row):
                        if bit == "#":
                            self.set(x + i, y + j, c)
            x += 4


# 3 x 5 digits and a few letters for labels on symbols.
DIGITS = {
    "0": ["###", "#.#", "#.#", "#.#", "###"], "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"], "3": ["###", "..#", ".##", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"], "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"], "7": ["###", "..#", ".#.", ".#.", ".#."],
    "8": ["###", "#.#", "###", "#.#", "###"], "9": ["###", "#.#", "###", "..#", "###"],
}


def noise(x, y, seed):
    n = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65535.0


def shade(ramp, level):
    index = NAMED[ramp] + max(0, min(15, int(level)))
    while index in TEXT_COLOURS:
        index += 1
    return index


# ---- Pictures -------------------------------------------------------------------------------


def wood_picture(w, h, seed, ramp="wood", level=7, grain_depth=2.5, seams=True):
    cv = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            grain = math.sin((x * 0.05 + math.sin(y * 0.09 + seed) * 2.0) * 3.0)
            board = (y // 25) % 2
            v = level + grain * grain_depth + noise(x, y, seed) * 2 + board
            if seams and y % 25 == 0:
                v = 2
            cv.px[y * w + x] = shade(ramp, v)
    return cv


def pale_wood_picture(w, h, seed):
    """The pale wood that the texts are written on: the pattern (WOODTILE) of the menu bar, the
    status panel and the message boxes, and the panels of the encyclopaedia, the score and the
    opening menu. Its grain keeps to steps TEXT_WOOD_LOW to TEXT_WOOD_HIGH of its ramp, without
    seams (a seam ran through a line of text every 25 rows)."""
    cv = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            grain = math.sin((x * 0.05 + math.sin(y * 0.09 + seed) * 2.0) * 3.0)
            v = 10.5 + grain * 1.2 + noise(x, y, seed) * 1.5
            v = max(TEXT_WOOD_LOW, min(TEXT_WOOD_HIGH, v))
            cv.px[y * w + x] = shade(TEXT_WOOD_RAMP, v)
    return cv


def book_panel_picture(w, h, seed):
    """WOODPANL, the page behind the encyclopaedia, the score, the hall of honour and the new
    game's name and power pages: the pale wood of the texts, finer in its grain, inside a
    carved frame of darker wood with a gilt line, and in its lower right a compass rose cut
    into the wood. The frame keeps to the outer two rows at the head, four columns at the
    sides and the rows below 192 at the foot, where no page writes; the rose keeps to the steps TEXT_WOOD_LOW to TEXT_WOOD_HIGH, so
    that a text over it reads as on the plain wood."""
    cv = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            # A fine, even grain: every patch of the panel has the same shades, so a text
            # stands out from it alike wherever it is written.
            grain = math.sin(x * 0.35 + math.sin(y * 0.11 + seed) * 0.7)
            v = 10.6 + grain * 0.35 + noise(x, y, seed) * 1.9
            v = max(TEXT_WOOD_LOW + 1, min(TEXT_WOOD_HIGH, v))
            cv.px[y * w + x] = shade(TEXT_WOOD_RAMP, v)
    compass_rose(cv, w - 62, h - 58, 46)
    cv.frame(0, 0, w, h, shade("wood", 2))
    cv.frame(1, 1, w - 1, h - 1, shade("wood", 6))
    cv.frame(2, 2, w - 2, h - 2, shade("wood", 4))
    cv.frame(3, 3, w - 3, h - 3, shade("gold", 10))
    # The frame's head is narrower: the hall of honour writes its title from row 3.
    cv.rect(4, 1, w - 4, 4, shade(TEXT_WOOD_RAMP, 11))
    cv.rect(3, 1, w - 3, 2, shade("gold", 10))
    # The frame's foot, below the lowest line that a page writes (the encyclopaedia's last row
    # ends at row 192, as does the score's bar), is deeper, with its row of studs.
    cv.rect(3, h - 7, w - 3, h - 2, shade("wood", 4))
    cv.rect(3, h - 7, w - 3, h - 6, shade("gold", 10))
    frame_foot_studs(cv, h - 4)
    for cx, cy in ((3, 1), (w - 4, 1), (3, h - 7), (w - 4, h - 7)):  # gilt studs at the corners
        for dx, dy in ((0, 0), (-1, 0), (1, 0), (0, -1), (0, 1)):
            cv.set(cx + dx, cy + dy, shade("gold", 13))
    return cv


# The score screen's bar: 250 pixels from (35, 186), 7 high, a pixel for every 4 points.
SCORE_BAR_X, SCORE_BAR_Y, SCORE_BAR_W = 35, 186, 250


def frame_foot_studs(cv, y):
    """The gilt studs along the frame's foot, one under each tenth of the score screen's bar
    (100 points) from its left end to its right, the ends and the middle larger. The panel
    serves every page that writes on it, so the foot carries no figures."""
    gilt = shade("gold", 13)
    for k in range(11):
        x = SCORE_BAR_X + k * SCORE_BAR_W // 10 - (1 if k == 10 else 0)
        cv.set(x, y, gilt)
        if k % 5 == 0:
            for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
                cv.set(x + dx, y + dy, gilt)


def compass_rose(cv, cx, cy, r):
    """A compass rose cut shallow into the pale wood: two rings, the eight points (the four
    cardinal ones long, their one side in shadow) and a fleur at the north."""
    dark, light = shade(TEXT_WOOD_RAMP, TEXT_WOOD_LOW), shade(TEXT_WOOD_RAMP, TEXT_WOOD_HIGH)
    for y in range(cy - r - 2, cy + r + 3):
        for x in range(cx - r - 2, cx + r + 3):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if abs(d - r * 0.82) < 0.6 or abs(d - r * 0.74) < 0.5:
                cv.set(x, y, dark)
            elif 0.74 * r < d < 0.82 * r and int(math.degrees(math.atan2(y - cy, x - cx))) % 10 == 0:
                cv.set(x, y, dark)  # the ring's degree marks
    for k in range(8):
        a = k * math.pi / 4 - math.pi / 2
        length = r if k % 2 == 0 else r * 0.55
        half = r * 0.13 if k % 2 == 0 else r * 0.09
        tip = (cx + math.cos(a) * length, cy + math.sin(a) * length)
        left = (cx + math.cos(a - math.pi / 2) * half, cy + math.sin(a - math.pi / 2) * half)
        right = (cx + math.cos(a + math.pi / 2) * half, cy + math.sin(a + math.pi / 2) * half)
        cv.polygon([(cx, cy), left, tip], light)
        cv.polygon([(cx, cy), tip, right], dark)
    cv.disc(cx, cy, 2, dark)
    # The north's fleur above its point.
    nx, ny = cx, cy - r - 6
    for y, row in enumerate(LILY):
        for x, ch in enumerate(row):
            if ch == "#":
                cv.set(nx - 3 + x, ny - 3 + y, dark)


def celebration_picture(w, h, seed):
    """The ending's picture (CLOS-BKG): the landscape with the new nation's town on the horizon,
    its houses hung with bunting round a church and a liberty pole, and the townsfolk come out
    on the green behind the three figures of the show."""
    cv = landscape_picture(w, h, seed)
    horizon = h * 5 // 8
    rng = random.Random(seed)
    # The houses along the horizon, the church in the middle.
    x = 8
    roofs = []
    while x < w - 24:
        hw, hh = rng.randint(14, 22), rng.randint(9, 14)
        if abs(x + hw // 2 - w // 2) < 20:
            x = w // 2 + 20
            continue
        wall = shade(rng.choice(("parchment", "sand", "earth")), rng.randint(10, 13))
        cv.rect(x, horizon - hh, x + hw, horizon, wall)
        cv.polygon([(x - 2, horizon - hh), (x + hw / 2, horizon - hh - 8), (x + hw + 2,
                    horizon - hh)], shade("red", rng.randint(4, 7)))
        for wx in range(x + 3, x + hw - 3, 6):
            cv.rect(wx, horizon - hh + 3, wx + 2, horizon - hh + 6, shade("wood", 3))
        cv.rect(x + hw // 2 - 1, horizon - 5, x + hw // 2 + 2, horizon, shade("wood", 4))
        roofs.append((x + hw // 2, horizon - hh - 8))
        x += hw + rng.randint(4, 9)
    cx = w // 2
    cv.rect(cx - 12, horizon - 22, cx + 12, horizon, shade("parchment", 14))  # the church
    cv.polygon([(cx - 14, horizon - 22), (cx, horizon - 32), (cx + 14, horizon - 22)],
               shade("rock", 7))
    cv.rect(cx - 4, horizon - 46, cx + 4, horizon - 22, shade("parchment", 13))  # its tower
    cv.polygon([(cx - 5, horizon - 46), (cx, horizon - 62), (cx + 5, horizon - 46)],
               shade("rock", 6))
    cv.rect(cx - 2, horizon - 40, cx + 2, horizon - 35, shade("wood", 2))  # the belfry
    cv.rect(cx - 3, horizon - 9, cx + 3, horizon, shade("wood", 3))  # the door
    # Bunting from roof to roof: a sagging line of little red, white and blue pennants.
    for (x0, y0), (x1, y1) in zip(roofs, roofs[1:]):
        if x1 - x0 > 60:
            continue
        for k in range(0, x1 - x0, 3):
            t = k / max(1, x1 - x0)
            y = int(y0 + (y1 - y0) * t + 5 * math.sin(t * math.pi))
            cv.set(x0 + k, y, shade("rock", 4))
            cv.set(x0 + k, y + 1, (12, 15, 9)[(k // 3) % 3])
    # The liberty pole with its banner, left of the church.
    px = cx - 40
    cv.rect(px, horizon - 58, px + 2, horizon, shade("wood", 5))
    for k in range(9):  # the banner of liberty: red and white stripes, upright
        cv.rect(px + 2 + 2 * k, horizon - 56, px + 4 + 2 * k, horizon - 46, 12 if k % 2 == 0
                else 15)
    # The townsfolk on the green: a crowd of heads and shoulders in their coats.
    for row, y in enumerate((horizon + 14, horizon + 22)):
        for k in range(0, w - 8, 7):
            x = 4 + k + (3 if row else 0) + rng.randint(-1, 1)
            if 104 <= x <= 216 and row == 1:
                continue  # the show's three figures stand here
            coat = shade(rng.choice(("red", "sea", "wood", "forest", "rock")),
                         rng.randint(4, 8))
            cv.rect(x, y, x + 6, y + 7, coat)
            cv.disc(x + 3, y - 2, 2.2, shade("sand", rng.randint(10, 13)))
            if rng.random() < 0.4:  # a hat
                cv.rect(x + 1, y - 5, x + 6, y - 3, shade("rock", 2))
            if rng.random() < 0.2:  # a cheering arm
                cv.rect(x + 5, y - 6, x + 6, y, coat)
    return cv


def landscape_picture(w, h, seed):
    cv = Canvas(w, h)
    horizon = h * 5 // 8
    for y in range(h):
        for x in range(w):
            if y < horizon:
                v = 9 + y * 6 / horizon + noise(x, y, seed) * 0.9  # dithered bands
                c = shade("sea", v) if y < horizon - 4 else shade("sea", 4)
            else:
                hill = math.sin(x * 0.03 + seed) * 6
                v = 4 + (y - horizon) * 8 / (h - horizon) + noise(x, y, seed) * 3 + hill * 0.2
                c = shade("grass", v)
            cv.px[y * w + x] = c
    # A border of wood.
    cv.frame(0, 0, w, h, shade("wood", 3))
    cv.frame(1, 1, w - 1, h - 1, shade("wood", 9))
    return cv


# The exploits screen: the picture of rank r (0-23) grows from a mudflat to a continent, drawn
# with its bottom centre at EXPLOITS_PICTURE_AT, below the three lines and left of the ladder.
EXPLOITS_PICTURE_AT = (104, 134)
# WOODPAN2's colours 252-255, which the exploits texts use: 252 the earned title and the lines,
# 253 unused, 254 the lower titles of the ladder, 255 white. On the dark wood (mean relative
# luminance about 0.11) the yellow stands 5 : 1 and the lower titles' pale cream 5.1 : 1 (a
# greyer tan stood 3.5 : 1).
EXPLOITS_TEXT_COLOURS = [(63, 55, 20), (40, 40, 40), (60, 56, 47), (63, 63, 63)]


def score_picture(rank):
    w, h = 48 + 4 * rank, 36 + 2 * rank
    cv = Canvas(w, h, TRANSPARENT)
    ground = h * 2 // 3
    for y in range(h):
        for x in range(w):
            if y < ground:
                c = shade("sea", 11 + y * 4 // ground)
            else:
                c = shade("marsh" if rank < 2 else "grass", 5 + (y - ground) * 6 // (h - ground))
            cv.px[y * w + x] = c
    # One more house for each rank, in rows on the ground; walls, towers and a river come
    # with the higher ranks.
    houses = rank * 2
    for k in range(houses):
        row, col = divmod(k, max(1, (w - 8) // 9))
        x = 4 + col * 9
        y = ground + 2 + row * 7
        if y + 6 > h:
            break
        cv.rect(x, y + 2, x + 6, y + 6, shade("parchment", 12 - (k % 3)))
        cv.polygon([(x - 1, y + 3), (x + 3, y - 1), (x + 7, y + 3)], shade("red", 6 + k % 4))
    if rank >= 12:
        cv.frame(1, ground - 1, w - 1, h - 1, shade("rock", 6))
    if rank >= 16:
        for x in range(w // 4, w, w // 4):
            cv.rect(x - 2, ground - 10, x + 2, ground, shade("rock", 8))
    if rank >= 19:
        cv.polygon([(w // 2 - 3, h), (w // 2 + 3, h), (w // 2 + 6, ground), (w // 2, ground)],
                   shade("sea", 9))
    if rank == 23:
        cv.rect(w // 2 - 1, 4, w // 2 + 1, ground, shade("wood", 3))
        cv.rect(w // 2 + 1, 4, w // 2 + 15, 12, shade("gold", 12))
    cv.frame(0, 0, w, h, shade("wood", 3))
    return cv


def panorama_picture(w=960, h=132):
    """The opening's panorama: the ship sails from the right over the open sea (its path runs
    along rows 56-60) to the New World on the left, where the sailor waits on the beach
    (OPENGUY stands at x 110 with its feet on row 110), under forested hills on the horizon."""
    cv = Canvas(w, h)
    horizon = 46
    for y in range(h):
        for x in range(w):
            if y < horizon:
                c = shade("sea", 15 - y * 5 / horizon + noise(x, y, 41) * 0.9)
            else:
                v = 6 + (y - horizon) * 4 / (h - horizon) + math.sin(x * 0.15 + y * 0.9) * 1.2
                c = shade("sea", v)
            cv.px[y * w + x] = c
    for k in range(7):  # clouds drifting over the sea
        cx, cy = 120 + k * 130 + int(noise(k, 0, 44) * 40), 10 + int(noise(k, 1, 44) * 18)
        for dx, dy, r in ((-9, 2, 5), (0, 0, 7), (9, 2, 5), (4, 3, 5)):
            for y in range(cy + dy - r, cy + dy + r + 1):
                for x in range(cx + dx - r, cx + dx + r + 1):
                    if 0 <= y < horizon - 4 and 0 <= x < w and \
                            (x - cx - dx) ** 2 + (y - cy - dy) ** 2 <= r * r:
                        cv.px[y * w + x] = shade("snow", 15 if y < cy + dy + r // 2 else 12)
    for x in range(0, 300):  # the New World's hills and forest on the horizon
        top = horizon - 10 - int(8 * math.sin(x * 0.03)) + x * 12 // 300
        for y in range(max(0, top), horizon + 2):
            c = shade("forest", 3 + noise(x, y, 42) * 3 + (y - top) * 0.1)
            cv.px[y * w + x] = c
        if x % 7 == 0:  # the trees' crowns along the hills
            cv_disc_top = top - 2
            for dy in range(-3, 1):
                for dx in range(-2, 3):
                    if dx * dx + dy * dy <= 6 and 0 <= x + dx < w and cv_disc_top + dy >= 0:
                        cv.px[(cv_disc_top + dy) * w + x + dx] = shade("forest", 6)
    for x in range(0, 260):  # the beach, sloping into the sea to the right
        top = min(h - 1, int(92 + x * 0.15))
        for y in range(top, h):
            c = shade("sand", 12 - (y == top) * 3 + noise(x, y, 43) * 2)
            cv.px[y * w + x] = c
        if top - 1 >= 0:
            cv.px[(top - 1) * w + x] = 15  # the surf
    return cv


def voyage_picture(n):
    """The voyage to the New World: open sea under an evening sky, a ship further on in each
    frame. The game writes the voyage's lines in yellow (14) over the sky at rows 90-107, so
    the sky stays a deep blue there (sea steps up to 10, 5.4 : 1 and more) and the ship's
    masthead stays below row 110."""
    cv = landscape_picture(320, 200, 20 + n)
    horizon = 125
    for y in range(2, horizon - 4):
        for x in range(2, 318):
            v = 1 + y * 8 / horizon + noise(x, y, 20 + n) * 0.9
            cv.px[y * 320 + x] = shade("sea", v)
    for k in range(40):  # the first stars
        x, y = 4 + int(noise(k, n, 71) * 311), 4 + int(noise(k, n, 72) * 60)
        cv.set(x, y, shade("snow", 12 + (k % 4)))
    for y in range(horizon - 4, 200):
        for x in range(1, 319):
            v = 4 + (y - horizon) * 6 / 75 + math.sin(x * 0.2 + y * 0.7 + n) * 1.5
            cv.px[y * 320 + x] = shade("sea", v)
    x = 30 + n * 24
    cv.polygon([(x - 22, 140), (x + 22, 140), (x + 16, 152), (x - 16, 152)], shade("wood", 3))
    cv.rect(x - 22, 143, x + 22, 144, shade("gold", 9))
    cv.rect(x - 1, 112, x + 1, 141, shade("wood", 2))
    cv.polygon([(x - 14, 116), (x + 14, 116), (x + 12, 136), (x - 12, 136)],
               shade("parchment", 14))
    cv.rect(x - 14, 115, x + 15, 116, shade("wood", 2))  # the yard
    cv.rect(x - 1, 120, x + 1, 132, shade("red", 8))  # a red cross on the sail
    cv.rect(x - 6, 125, x + 7, 127, shade("red", 8))
    cv.rect(x + 1, 111, x + 7, 114, shade("red", 9))  # the pennant
    return cv


def colony_picture():
    """The colony screen's background: a wooden frame with its panels (buildings 0-198 x 8-127,
    land 200-319 x 8-127, population 0-119, port 121-204, info 211-301 and tabs 303-319 over
    y 130-177, and the goods row's sixteen blue cells of 19 pixels over y 179-199)."""
    cv = wood_picture(320, 200, 3)
    cv.rect(0, 0, 319, 6, shade("wood", 3))
    cv.rect(0, 8, 198, 127, shade("grass", 7))
    cv.rect(200, 8, 319, 127, shade("grass", 5))
    for x0, x1, ramp, level in ((0, 119, "parchment", 11), (121, 204, "sea", 7),
                                (211, 301, "parchment", 14), (303, 319, "wood", 5)):
        cv.rect(x0, 130, x1, 177, 0)
        cv.rect(x0 + 1, 131, x1 - 1, 176, shade(ramp, level))
    # The texts' grounds: the population panel's line of rebels and tories (white, or red as
    # the tories grow) on dark wood; the port's title (green 57) on parchment, as the
    # information panel's; the goods' numbers on a dark foot of each cell.
    cv.rect(1, 131, 118, 141, shade("wood", 2))
    cv.rect(122, 131, 203, 140, shade("parchment", 14))
    # The information panel keeps its parchment for its title (57, rows 132-137) and is a dark
    # blue below, as the goods cells whose icons show on blue: the production's buttons write
    # their labels in white (15), and the tools still needed in white (15) or light grey (7).
    cv.rect(212, 138, 300, 176, shade(*INFO_PANEL_FOOT))
    for k in range(16):
        cv.rect(19 * k, 179, 19 * k + 18, 199, 0)
        cv.rect(19 * k + 1, 180, 19 * k + 17, 198, shade("sea", 9))
        cv.rect(19 * k + 1, 193, 19 * k + 17, 199, shade(*GOODS_FOOT))
    cv.rect(304, 179, 319, 199, shade("wood", 4))
    colony_frame_edges(cv)
    return cv


# The colony screen frames what is chosen as the Europe screen does (europe_frame_edges): the
# goods row's cell in colour 10, the deep green, and the ship in port the same, with the
# keyboard's focus blinking in 14 or 15. On the goods cells' blue and the port's sea the deep
# green stood about 1.3 : 1. The goods row gets the market's pale edges (its cells have the same
# places), and the port's four large places a pale edge around each: the frame of place i runs
# from x 129 + 18i to 146 + 18i, its top and bottom rows one or two lower for a unit than for a
# ship (rows 144-146 and 161-163).
COLONY_GOODS_CELL, COLONY_GOODS_TOP = 19, 179
COLONY_PORT_LEFT, COLONY_PORT_STEP, COLONY_PORT_PLACES = 129, 18, 4
COLONY_PORT_TOPS, COLONY_PORT_BOTTOMS = (144, 146), (161, 163)


def colony_frame_edges(cv):
    """The pale edges beside the colony screen's frames: the goods row's (the gap column
    x 19g + 18 and the row above the cells, as in the Europe screen's market, and the first
    cell's column x 1), and in the port
    the rows above the highest top and below the lowest bottom of the four large places'
    frames, the rows between them and the frames, and the columns beside each frame."""
    edge = shade(*FRAME_EDGE)
    top = COLONY_GOODS_TOP
    goods_cells_edges(cv, COLONY_GOODS_CELL, top)
    # The first cell's frame runs along the screen's left edge, with nothing left of it: its
    # pale edge is the cell's first column inside.
    cv.rect(1, top + 1, 2, 199, edge)
    left = COLONY_PORT_LEFT - 1
    right = COLONY_PORT_LEFT + COLONY_PORT_STEP * COLONY_PORT_PLACES
    (t0, t1), (b0, b1) = COLONY_PORT_TOPS, COLONY_PORT_BOTTOMS
    cv.rect(left, t0 - 1, right + 1, t1, edge)
    cv.rect(left, b0 + 1, right + 1, b1 + 2, edge)
    for k in range(COLONY_PORT_PLACES + 1):
        x = COLONY_PORT_LEFT + COLONY_PORT_STEP * k
        for column in (x - 1, x) if 0 < k < COLONY_PORT_PLACES else (x - 1 if k == 0 else x,):
            cv.rect(column, t0 - 1, column + 1, b1 + 2, edge)


MARKET_CELL_LEVEL = 6


def europe_docks(cv):
    """The home port's quay over x 200-319, y 70-117: a wall of stone blocks at the water, and
    on it a crane, three warehouses under red roofs, and the cargo waiting for the ships."""
    # The quay wall: courses of blocks five rows high, their joints staggered, its top edge light.
    for y in range(100, 118):
        course = (y - 100) // 5
        for x in range(200, 320):
            if (y - 100) % 5 == 4 or (x + 5 * (course % 2)) % 10 == 0:
                c = shade("rock", 4)
            else:
                c = shade("rock", 7 + noise(x, y, 71) * 2)
            cv.set(x, y, c)
    cv.rect(200, 98, 320, 100, shade("rock", 10))
    # The warehouses: (left, right, eaves, wall ramp and step).
    for x0, x1, eaves, ramp, level in ((216, 246, 84, "sand", 9), (248, 284, 80, "earth", 10),
                                       (286, 320, 86, "sand", 7)):
        for y in range(eaves, 98):
            for x in range(x0, x1):
                cv.set(x, y, shade(ramp, level + noise(x, y, 72) * 1.5))
        # A pitched roof from the eaves up to its ridge, over the walls' full width.
        half = (x1 - x0) / 2
        rise = min(eaves - 70, int(half * 0.8))
        cv.polygon([(x0 - 1, eaves), (x0 + half, eaves - rise), (x1 + 1, eaves)], shade("red", 6))
        cv.rect(x0 - 1, eaves, x1 + 1, eaves + 1, shade("red", 3))
        # Windows in a row under the eaves, a loading door in the middle.
        for x in range(x0 + 3, x1 - 4, 7):
            cv.rect(x, eaves + 3, x + 3, eaves + 6, shade("wood", 2))
        mid = (x0 + x1) // 2
        cv.rect(mid - 4, 89, mid + 4, 98, shade("wood", 4))
        cv.frame(mid - 4, 89, mid + 4, 98, shade("wood", 2))
    # The crane: a post on the quay, a jib over the water, a rope and a bale on it.
    cv.rect(205, 72, 208, 98, shade("wood", 5))
    cv.rect(201, 72, 216, 74, shade("wood", 5))
    cv.rect(203, 74, 204, 84, shade("grey", 3))
    cv.rect(201, 84, 206, 88, shade("earth", 9))
    # Barrels and crates on the quay's edge.
    for x in (211, 230, 262, 272):
        cv.rect(x, 93, x + 4, 98, shade("wood", 7))
        cv.rect(x, 95, x + 4, 96, shade("wood", 3))
    cv.rect(238, 92, 245, 98, shade("earth", 7))
    cv.frame(238, 92, 245, 98, shade("earth", 3))


def europe_picture():
    """The Europe screen's background: the home port's sky and quay over y 8-117, the two boxes
    of ships at sea (inbound 1-70, outbound 72-141, y 118-168), the port 143-223 x 118-177 with
    the six holds of the selected ship (x 147 + 12s, y 165, 10 x 12), the docks 224-319 x 120-178,
    the three buttons' panel 281-317 x 89-120, and the market row's sixteen cells of 19 pixels
    over y 179-199 with the exit button at 305-319."""
    cv = wood_picture(320, 200, 7)
    cv.rect(0, 0, 319, 6, shade("wood", 3))
    # The sky, light enough that the dark green (48) of a sale's summary written on it stands
    # 5 : 1 from it.
    cv.rect(0, 8, 319, 87, shade("sea", 15))
    cv.rect(0, 88, 319, 117, shade("sea", 6))
    europe_docks(cv)
    for x0, x1 in ((1, 70), (72, 141)):
        cv.rect(x0, 118, x1, 168, 0)
        cv.rect(x0 + 1, 119, x1 - 1, 167, shade("sea", 8))
    cv.rect(143, 118, 223, 177, 0)
    cv.rect(144, 119, 222, 176, shade("sea", 7))
    for s in range(6):
        cv.rect(147 + 12 * s - 1, 164, 147 + 12 * s + 10, 177, 0)
        cv.rect(147 + 12 * s, 165, 147 + 12 * s + 9, 176, shade("wood", 8))
    cv.rect(224, 120, 319, 178, shade("wood", 6))
    for y in (137, 160):
        cv.rect(225, y + 17, 318, y + 18, shade("wood", 3))
    cv.rect(281, 89, 317, 120, shade("wood", 4))
    # The market's cells: the goods and their prices (the screen writes them in the light
    # green 47 in rows 194-199, down to the screen's last row) on a deep blue, like the colony's
    # goods row; on the pale parchment the cells had before, the prices were hardly seen.
    for k in range(16):
        cv.rect(19 * k, 179, 19 * k + 18, 199, 0)
        cv.rect(19 * k + 1, 180, 19 * k + 17, 200, shade("sea", MARKET_CELL_LEVEL))
    cv.rect(305, 179, 319, 199, shade("wood", 4))
    europe_frame_edges(cv)
    return cv


# The Europe screen frames what is chosen in a one-pixel outline: the market's goods, the ship
# in port and the unit on the docks in colour 10 (the pack's deep green, which the reports write
# on parchment), and the keyboard's focus blinking in 14 or 15 (yellow, white) in its bright
# phase. On the dark sea, wood and black of the screen the deep green stood about 1.2 : 1, so
# that the goods that "L" buys and the ship it loads could not be seen. Each frame's line now
# runs beside a pale edge of the picture on one side (the deep green stands 5.7 : 1 from it) and
# the dark ground on the other (against which the bright phase shows).
FRAME_EDGE = ("sand", 13)
EUROPE_MARKET_CELL, EUROPE_MARKET_TOP = 19, 179
EUROPE_PORT_SHIP_X, EUROPE_PORT_SHIP_Y, EUROPE_PORT_SHIP_STEP = 146, 146, 18
EUROPE_DOCK_X, EUROPE_DOCK_STEP = 233, 17
EUROPE_DOCK_ROWS = ((138, 3), (161, 5))  # (y, places)


def goods_cells_edges(cv, cell, top):
    """The pale edges of a row of sixteen goods cells cell pixels apart from y top to the
    screen's foot (the Europe market's and the colony's goods row): the row above the cells and
    each cell's last column, the gap between its frame and the next one's."""
    edge = shade(*FRAME_EDGE)
    cv.rect(0, top - 1, 305, top, edge)
    for g in range(16):
        x = cell * g + cell - 1
        cv.rect(x, top, x + 1, 200, edge)


def europe_frame_edges(cv):
    """The pale edges beside the Europe screen's frames: the market's cells framed from x 19g
    to 19g + 19 and y 179 to 199 (the gap column x 19g + 18 and the row above them); the four
    large ships in port framed 18 pixels wide from (145, 145) (the rows above and below them and
    the columns outside the first and the last); the docks' places framed 18 pixels wide from
    x 232, three in the row from y 137 and five in the row from y 160 (the column left of each
    frame, the one right of the last, and the rows above and below each row)."""
    edge = shade(*FRAME_EDGE)
    top = EUROPE_MARKET_TOP
    goods_cells_edges(cv, EUROPE_MARKET_CELL, top)
    x0 = EUROPE_PORT_SHIP_X - 2
    x1 = EUROPE_PORT_SHIP_X + 3 * EUROPE_PORT_SHIP_STEP + 17
    y0, y1 = EUROPE_PORT_SHIP_Y - 2, EUROPE_PORT_SHIP_Y + 17
    cv.rect(x0, y0, x1 + 1, y0 + 1, edge)
    cv.rect(x0, y1, x1 + 1, y1 + 1, edge)
    cv.rect(x0, y0, x0 + 1, y1 + 1, edge)
    cv.rect(x1, y0, x1 + 1, y1 + 1, edge)
    for y, places in EUROPE_DOCK_ROWS:
        left, right = EUROPE_DOCK_X - 2, EUROPE_DOCK_X + EUROPE_DOCK_STEP * places
        cv.rect(left, y - 2, right + 1, y - 1, edge)
        cv.rect(left, y + 17, right + 1, y + 18, edge)
        for x in [left + EUROPE_DOCK_STEP * k for k in range(places)] + [right]:
            cv.rect(x, y - 1, x + 1, y + 17, edge)


def parchment_picture(w, h, seed):
    cv = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            edge = min(x, y, w - 1 - x, h - 1 - y)
            v = 13 + noise(x, y, seed) * 2 - (3 - edge) if edge < 3 else 13 + noise(x, y, seed) * 2
            cv.px[y * w + x] = shade("parchment", v)
    return cv


# ---- Sprites --------------------------------------------------------------------------------

SHAPES = ["disc", "square", "triangle", "diamond", "cross", "star", "flag", "barrel"]
SYMBOL_COLOURS = list(range(232, 253))


def symbol(n, w, h, family):
    """A symbol that differs in shape, colour and number: units, goods, buildings, features."""
    cv = Canvas(w, h, TRANSPARENT)
    shape = SHAPES[n % len(SHAPES)]
    colour = SYMBOL_COLOURS[(n * 7 + family * 5) % len(SYMBOL_COLOURS)]
    dark = 0
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 1.5
    if shape == "disc":
        cv.disc(cx, cy, r + 0.5, dark)
        cv.disc(cx, cy, r - 0.5, colour)
    elif shape == "square":
        cv.rect(int(cx - r), int(cy - r), int(cx + r), int(cy + r), dark)
        cv.rect(int(cx - r) + 1, int(cy - r) + 1, int(cx + r) - 1, int(cy + r) - 1, colour)
    elif shape == "triangle":
        cv.polygon([(cx, cy - r - 1), (cx + r + 1, cy + r + 1), (cx - r - 1, cy + r + 1)], dark)
        cv.polygon([(cx, cy - r + 1), (cx + r - 1, cy + r), (cx - r + 1, cy + r)], colour)
    elif shape == "diamond":
        cv.polygon([(cx, cy - r - 1), (cx + r + 1, cy), (cx, cy + r + 1), (cx - r - 1, cy)], dark)
        cv.polygon([(cx, cy - r + 1), (cx + r - 1, cy), (cx, cy + r - 1), (cx - r + 1, cy)], colour)
    elif shape == "cross":
        t = max(2, int(r / 2))
        cv.rect(int(cx - t) - 1, int(cy - r) - 1, int(cx + t) + 1, int(cy + r) + 1, dark)
        cv.rect(int(cx - r) - 1, int(cy - t) - 1, int(cx + r) + 1, int(cy + t) + 1, dark)
        cv.rect(int(cx - t), int(cy - r), int(cx + t), int(cy + r), colour)
        cv.rect(int(cx - r), int(cy - t), int(cx + r), int(cy + t), colour)
    elif shape == "star":
        pts = []
        for k in range(10):
            a = -math.pi / 2 + k * math.pi / 5
            rr = (r + 1) if k % 2 == 0 else (r + 1) * 0.45
            pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
        cv.polygon(pts, colour)
    elif shape == "flag":
        cv.rect(int(cx - r), int(cy - r), int(cx - r) + 2, int(cy + r) + 1, dark)
        cv.rect(int(cx - r) + 2, int(cy - r), int(cx + r) + 1, int(cy), colour)
    else:  # barrel
        cv.rect(int(cx - r * 0.7), int(cy - r), int(cx + r * 0.7) + 1, int(cy + r) + 1, dark)
        cv.rect(int(cx - r * 0.7) + 1, int(cy - r) + 1, int(cx + r * 0.7), int(cy + r), colour)
        cv.rect(int(cx - r * 0.7) + 1, int(cy - 1), int(cx + r * 0.7), int(cy + 1), dark)
    if w >= 14 and h >= 12:
        label = str(n + 1)  # the game numbers sprites from 1
        lx = int(cx - len(label) * 2 + 1)
        cv.rect(lx - 1, h - 7, lx + 4 * len(label), h, dark)
        cv.text(lx, h - 6, label, 15)
    return cv


# The goods pictures of the icon sheet: sprite 23 + g shows good g (a full hold), sprite 39 + g
# the same good smaller (a part of a hold). They use only colours below 152, which the report
# backgrounds leave alone when they bring their own colours.
def goods_picture(g):
    cv = Canvas(16, 16, TRANSPARENT)
    ink = 0
    if g == 0:  # food: an ear of maize in its husk
        cv.polygon([(8, 1), (11, 4), (11, 12), (8, 15), (5, 12), (5, 4)], shade("sand", 13))
        for y in range(3, 13, 2):
            cv.rect(6, y, 11, y + 1, shade("sand", 8))
        cv.polygon([(8, 15), (3, 6), (4, 13)], shade("grass", 8))
        cv.polygon([(8, 15), (13, 6), (12, 13)], shade("grass", 6))
    elif g == 1:  # sugar: a white sack with a cane stalk
        cv.polygon([(3, 6), (13, 6), (14, 15), (2, 15)], shade("parchment", 15))
        cv.rect(5, 4, 11, 6, shade("parchment", 11))
        cv.frame(2, 6, 15, 16, shade("parchment", 5))
        cv.rect(13, 0, 15, 12, shade("grass", 10))
        for y in (3, 7):
            cv.rect(13, y, 15, y + 1, shade("grass", 4))
    elif g == 2:  # tobacco: a broad brown leaf with its rib
        cv.polygon([(8, 0), (13, 5), (13, 10), (8, 15), (3, 10), (3, 5)], shade("earth", 8))
        cv.rect(8, 1, 9, 15, shade("earth", 3))
        for y in (4, 7, 10):
            cv.set(6, y + 1, shade("earth", 4))
            cv.set(11, y + 1, shade("earth", 4))
    elif g == 3:  # cotton: white bolls on a stem
        cv.rect(7, 7, 9, 16, shade("earth", 4))
        for cx, cy in ((5, 5), (11, 5), (8, 3), (8, 8)):
            cv.disc(cx, cy, 3.2, shade("grey", 15))
        cv.set(5, 5, shade("grey", 10))
        cv.set(11, 5, shade("grey", 10))
    elif g == 4:  # furs: a stretched pelt
        cv.polygon([(5, 2), (11, 2), (13, 6), (11, 14), (5, 14), (3, 6)], shade("earth", 6))
        for x, y in ((2, 3), (13, 3), (2, 12), (13, 12)):
            cv.rect(x, y, x + 2, y + 2, shade("earth", 4))
        cv.rect(7, 4, 9, 12, shade("earth", 10))
    elif g == 5:  # lumber: a stack of logs
        for x, y in ((4, 11), (8, 11), (12, 11), (6, 7), (10, 7), (8, 3)):
            cv.disc(x, y, 2.6, shade("wood", 4))
            cv.disc(x, y, 1.6, shade("wood", 12))
            cv.set(x, y, shade("wood", 7))
    elif g == 6:  # ore: grey rocks
        cv.polygon([(1, 15), (3, 9), (7, 7), (9, 11), (8, 15)], shade("earth", 5))
        cv.polygon([(7, 15), (9, 8), (13, 6), (15, 11), (15, 15)], shade("grey", 6))
        cv.polygon([(4, 9), (6, 3), (10, 2), (11, 7), (8, 9)], shade("grey", 9))
        cv.set(8, 4, shade("grey", 13))
        cv.set(12, 9, shade("grey", 11))
    elif g == 7:  # silver: bright bars
        for k, (x, y) in enumerate(((1, 10), (8, 10), (4, 5))):
            cv.polygon([(x, y + 5), (x + 7, y + 5), (x + 6, y), (x + 1, y)], shade("grey", 12))
            cv.rect(x + 1, y, x + 6, y + 1, shade("grey", 15))
            cv.frame(x, y, x + 7, y + 5, shade("grey", 6))
    elif g == 8:  # horses: a horse's head with its mane
        cv.polygon([(4, 2), (9, 1), (13, 5), (14, 13), (10, 14), (8, 8), (3, 8)], shade("earth", 7))
        cv.polygon([(9, 1), (11, 1), (15, 6), (15, 13), (14, 13), (13, 5)], shade("earth", 2))
        cv.set(6, 4, ink)
        cv.rect(2, 7, 5, 9, shade("earth", 5))
    elif g == 9:  # rum: a barrel with hoops
        cv.polygon([(4, 1), (12, 1), (14, 8), (12, 15), (4, 15), (2, 8)], shade("wood", 9))
        for y in (3, 8, 12):
            cv.rect(2 if y == 8 else 3, y, 14 if y == 8 else 13, y + 1, shade("grey", 4))
        cv.rect(7, 1, 9, 15, shade("wood", 6))
    elif g == 10:  # cigars: a bundle tied with a band
        for k in range(4):
            cv.rect(2 + 3 * k, 2, 5 + 3 * k, 15, shade("earth", 5 + (k % 2) * 2))
            cv.set(3 + 3 * k, 2, shade("earth", 11))
        cv.rect(2, 7, 14, 10, 12)
        cv.rect(6, 8, 10, 9, 14)
    elif g == 11:  # cloth: a bolt of blue cloth
        cv.rect(2, 4, 14, 14, shade("sea", 9))
        for y in range(5, 14, 3):
            cv.rect(2, y, 14, y + 1, shade("sea", 12))
        cv.disc(3, 9, 2.5, shade("sea", 5))
        cv.rect(13, 3, 15, 15, shade("sea", 6))
    elif g == 12:  # coats: a coat with buttons
        cv.polygon([(5, 1), (11, 1), (14, 5), (13, 15), (3, 15), (2, 5)], shade("forest", 6))
        cv.polygon([(5, 1), (8, 6), (11, 1)], shade("parchment", 13))
        cv.rect(8, 6, 9, 15, shade("forest", 2))
        for y in (8, 11, 14):
            cv.set(9, y, 14)
    elif g == 13:  # trade goods: an open chest of beads and cloth
        cv.rect(2, 7, 14, 15, shade("wood", 7))
        cv.frame(2, 7, 14, 15, shade("wood", 3))
        cv.polygon([(2, 7), (4, 2), (16, 2), (14, 7)], shade("wood", 10))
        for x, c in ((4, 12), (7, 14), (10, 10), (12, 9)):
            cv.disc(x, 6, 1.4, c)
    elif g == 14:  # tools: a hammer over a saw
        cv.polygon([(2, 14), (12, 4), (14, 6), (4, 16)], shade("grey", 8))
        cv.rect(3, 8, 14, 10, shade("grey", 5))
        cv.rect(7, 2, 9, 15, shade("wood", 8))
        cv.rect(4, 1, 12, 4, shade("grey", 10))
        cv.rect(4, 1, 12, 2, shade("grey", 14))
    else:  # muskets: a long gun across the picture
        cv.polygon([(1, 15), (4, 10), (7, 11), (5, 15)], shade("wood", 6))
        cv.polygon([(4, 10), (14, 0), (15, 1), (7, 11)], shade("grey", 7))
        cv.polygon([(5, 11), (8, 8), (9, 9), (7, 12)], shade("wood", 9))
        cv.set(14, 1, shade("grey", 12))
    return cv


# A part of a hold (sprites 39-54): the good's picture reduced to nine pixels square, standing
# in the full-hold icons' eleven columns at rows 2-10. The map's status panel writes a colony's
# five first goods after its label in a row of icons one column apart, full holds and parts
# alike, from x 257 to the screen's edge; parts 16 wide pushed the fourth icon over the edge.
# The colony's port and Europe's holds centre them on the hold as they did.
PART_ICON_WIDTH, PART_ICON_HEIGHT = 11, 16
PART_INK = (1, 2, 9, 9)  # left, top, width, height


def part_picture(g):
    """The good's picture reduced to PART_INK inside PART_ICON_WIDTH x PART_ICON_HEIGHT."""
    x0, y0, w, h = PART_INK
    small = reduced(goods_picture(g), w, h)
    cv = Canvas(PART_ICON_WIDTH, PART_ICON_HEIGHT, TRANSPARENT)
    for y in range(h):
        for x in range(w):
            cv.set(x0 + x, y0 + y, small.px[y * w + x])
    return cv


# The colonists of the icon sheet: sprite 82 + s shows a person of specialty s (the JOB order of
# NAMES.TXT: 0-8 on the land, 9-18 in buildings, 19-24 out of the colony, then servants,
# convicts and converts), in the coat of their trade and with its sign in hand.
COAT_RAMPS = [("grass", 7), ("grass", 10), ("earth", 8), ("parchment", 12), ("earth", 5),
              ("forest", 6), ("grey", 6), ("grey", 10), ("sea", 6), ("wood", 6), ("earth", 9),
              ("sea", 10), ("earth", 4), ("wood", 9), ("grey", 4), ("grey", 8), ("grey", 2),
              ("sea", 4), ("wood", 11), ("sand", 9), ("sand", 6), ("sea", 5), ("forest", 9),
              ("sea", 7), ("grey", 1), ("parchment", 8), ("grey", 5), ("earth", 7)]


# Each figure keeps to the sheet's nine left columns: the labour report draws the icon two
# pixels right of its shadow and writes the trade's name 12 pixels right of the cell, so the
# ninth column ends one pixel before the name. With ten columns the sign in hand touched the
# name's first letter (the "M" of "Master"). The figures are drawn a column wider and then
# moved one column left (colonist_picture), so the signs keep their length; the signs in hand
# that reached further (a leaf, a boll, a pick) are cut there.
COLONIST_COLUMNS = 9


def within_columns(cv, columns):
    """The picture with its ink right of the first `columns` columns taken away."""
    for y in range(cv.h):
        for x in range(columns, cv.w):
            cv.px[y * cv.w + x] = TRANSPARENT
    return cv

COLONIST_HATS = {0: "straw", 1: "straw", 2: "straw", 3: "straw", 4: "fur", 5: "cap", 6: "cap",
                 7: "cap", 8: "cap", 16: "black", 17: "wig", 18: "black", 20: "cap",
                 21: "tricorn", 22: "brimmed", 23: "tricorn", 24: "black", 25: "cap"}


def colonist_picture(s):
    """The person of specialty s, its ink from the picture's first column."""
    return moved_one_left(colonist_figure(s))


def moved_one_left(cv):
    """The picture one column to the left; where its first column held ink over a transparent
    second one (an arm's or a hat brim's edge), that ink stays."""
    out = Canvas(cv.w, cv.h, TRANSPARENT)
    for y in range(cv.h):
        for x in range(cv.w - 1):
            out.px[y * cv.w + x] = cv.px[y * cv.w + x + 1]
        if out.px[y * cv.w] == TRANSPARENT:
            out.px[y * cv.w] = cv.px[y * cv.w]
    return out


def colonist_figure(s):
    cv = Canvas(16, 16, TRANSPARENT)
    ramp, level = COAT_RAMPS[s % len(COAT_RAMPS)]
    coat, coat_dark = shade(ramp, level), shade(ramp, max(0, level - 3))
    native_person = s == 27
    skin = shade("earth", 10) if native_person else shade("sand", 12)
    skin_dark = shade("earth", 7) if native_person else shade("sand", 9)
    legs = skin if native_person else (shade("grey", 3) if s != 21 else 15)
    # Legs and shoes, the coat with its shaded right side and a belt, arms, the head.
    cv.rect(2, 12, 4, 15, legs)
    cv.rect(5, 12, 7, 15, legs)
    cv.rect(1, 15, 4, 16, 0)
    cv.rect(5, 15, 8, 16, 0)
    cv.polygon([(1.5, 6), (7.5, 6), (8.5, 12.5), (0.5, 12.5)], coat)
    cv.rect(5, 6, 8, 12, coat_dark)
    cv.rect(1, 10, 8, 11, shade("earth", 3) if not native_person else 4)
    cv.rect(0, 7, 1, 11, coat_dark)  # the left arm
    cv.rect(8, 7, 9, 10, coat_dark)  # the right arm, reaching for the sign
    cv.set(8, 10, skin)
    cv.rect(3, 5, 6, 6, skin_dark)  # the neck
    cv.disc(4.5, 3.3, 2.3, skin)
    cv.set(5, 3, 0)  # an eye
    cv.set(3, 3, 0)
    hat = COLONIST_HATS.get(s)
    hair = shade("earth", 3)
    if native_person:  # a headband with a feather, a wooden cross in hand
        cv.rect(2, 1, 7, 2, 4)
        cv.polygon([(6, 1), (8, -2), (9, -1), (7, 1)], shade("grey", 14))
        cv.rect(8, 3, 9, 14, shade("wood", 9))
        cv.rect(7, 5, 10, 6, shade("wood", 9))
        return cv
    if hat == "straw":
        cv.rect(0, 1, 9, 2, shade("sand", 13))
        cv.rect(2, 0, 7, 1, shade("sand", 13))
    elif hat == "fur":
        cv.rect(2, 0, 7, 2, shade("earth", 5))
        cv.set(7, 2, shade("earth", 5))
    elif hat == "cap":
        cv.rect(2, 0, 7, 2, shade("wood", 4))
    elif hat == "black":
        cv.rect(1, 1, 8, 2, 0)
        cv.rect(2, 0, 7, 1, 0)
    elif hat == "wig":
        cv.rect(2, 0, 7, 2, shade("grey", 14))
        cv.rect(1, 2, 2, 5, shade("grey", 14))
        cv.rect(7, 2, 8, 5, shade("grey", 14))
    elif hat == "tricorn":
        cv.polygon([(0, 2), (4.5, -1), (9, 2)], 0)
    elif hat == "brimmed":
        cv.rect(0, 1, 9, 2, shade("wood", 3))
        cv.rect(2, -1, 7, 1, shade("wood", 3))
    else:  # bare hair
        cv.rect(2, 0, 7, 2, hair)
    steel, wood = shade("grey", 11), shade("wood", 8)
    if s == 0:  # farmer: a hoe
        cv.rect(9, 2, 10, 15, wood)
        cv.rect(7, 2, 10, 3, steel)
    elif s == 1:  # sugar planter: a cane stalk
        cv.rect(9, 1, 10, 15, shade("grass", 11))
        for y in (4, 8, 12):
            cv.set(9, y, shade("grass", 5))
        cv.set(8, 2, shade("grass", 9))
    elif s == 2:  # tobacco planter: a broad leaf
        cv.polygon([(9, 2), (11, 6), (9, 11), (7.5, 6)], shade("earth", 8))
    elif s == 3:  # cotton planter: a white boll
        cv.rect(9, 6, 10, 13, shade("grass", 6))
        cv.disc(9.5, 5, 1.8, 15)
    elif s == 4:  # fur trapper: a pelt over the shoulder
        cv.polygon([(6, 6), (10, 6), (10, 12), (8, 13)], shade("earth", 6))
    elif s == 5:  # lumberjack: an axe
        cv.rect(9, 3, 10, 15, wood)
        cv.rect(7, 3, 9, 6, steel)
    elif s in (6, 7):  # miners: a pick; the silver miner's ore shines
        cv.rect(9, 3, 10, 15, wood)
        cv.polygon([(6, 4), (9, 2), (12, 4), (9, 3)], steel)
        if s == 7:
            cv.set(1, 13, 15)
    elif s == 8:  # fisherman: a fish on a line
        cv.rect(9, 1, 10, 9, wood)
        cv.polygon([(8, 9), (10, 8), (10, 13), (8, 12)], shade("sea", 11))
    elif s == 9:  # distiller: a bottle
        cv.rect(8, 7, 10, 12, shade("forest", 5))
        cv.rect(8, 5, 9, 7, shade("forest", 5))
    elif s == 10:  # tobacconist: a pipe
        cv.rect(6, 4, 9, 5, shade("wood", 3))
        cv.rect(8, 2, 10, 5, shade("wood", 3))
    elif s == 11:  # weaver: a bolt of cloth
        cv.rect(7, 7, 10, 12, shade("sea", 10))
        cv.rect(7, 9, 10, 10, shade("sea", 6))
    elif s == 12:  # fur trader: a bundle of furs
        cv.rect(7, 8, 10, 13, shade("earth", 6))
        cv.rect(7, 10, 10, 11, shade("earth", 3))
    elif s in (13, 14):  # carpenter: a saw; blacksmith: a hammer and an apron
        if s == 13:
            cv.polygon([(8, 4), (10, 4), (10, 13), (8, 11)], steel)
            cv.rect(8, 3, 10, 4, wood)
        else:
            cv.rect(2, 7, 7, 12, shade("earth", 3))
            cv.rect(9, 4, 10, 12, wood)
            cv.rect(8, 2, 11, 5, shade("grey", 6))
    elif s == 15:  # gunsmith: a musket's barrel
        cv.rect(9, 1, 10, 13, shade("grey", 7))
        cv.rect(9, 10, 10, 14, wood)
    elif s in (16, 18):  # preacher, teacher: a book (the preacher's white bands)
        cv.rect(7, 8, 10, 12, 4 if s == 16 else shade("sea", 5))
        cv.rect(8, 9, 10, 11, shade("parchment", 14))
        if s == 16:
            cv.rect(4, 6, 5, 8, 15)
    elif s == 17:  # statesman: a scroll
        cv.rect(7, 6, 10, 12, shade("parchment", 14))
        cv.rect(7, 6, 10, 7, shade("parchment", 8))
    elif s == 20:  # pioneer: a spade
        cv.rect(9, 1, 10, 11, wood)
        cv.rect(8, 11, 10, 15, steel)
    elif s in (21, 23):  # soldier, dragoon: a musket, white belts
        cv.rect(9, 0, 10, 12, shade("grey", 7))
        cv.rect(9, 10, 10, 15, wood)
        cv.set(2, 7, 15)
        cv.set(3, 8, 15)
        cv.set(4, 9, 15)
    elif s == 22:  # scout: a spyglass raised to the eye
        cv.rect(5, 3, 10, 4, shade("sand", 13))
        cv.set(9, 3, shade("sand", 8))
    elif s == 24:  # missionary: a cross
        cv.rect(9, 2, 10, 14, shade("sand", 14))
        cv.rect(7, 5, 10, 6, shade("sand", 14))
    elif s == 25:  # servant: a bucket
        cv.rect(8, 10, 10, 13, shade("wood", 6))
        cv.set(9, 9, shade("grey", 8))
    elif s == 26:  # convict: a chain to a ball
        for x in (7, 8):
            cv.set(x, 14, shade("grey", 10))
        cv.disc(9.5, 14, 1.4, shade("grey", 4))
    return cv


# The icons that the reports and the encyclopaedia draw besides goods and colonists (sprite
# numbers as the game counts them): 55 hammers, 57 a cross, 58 a fish, 63 the liberty bell,
# 114-117 a native face from content to angry, 124 a rebel and 125 a tory. Like the goods they
# keep to colours below 152, which the report backgrounds leave alone.
def hammer_picture():
    cv = Canvas(16, 16, TRANSPARENT)
    cv.polygon([(2, 14), (11, 5), (13, 7), (4, 16)], shade("wood", 4))
    cv.polygon([(3, 14), (11, 6), (12, 7), (4, 15)], shade("wood", 10))
    cv.polygon([(7, 4), (11, 0), (16, 5), (12, 9)], shade("grey", 4))
    cv.polygon([(8, 4), (11, 1), (15, 5), (12, 8)], shade("grey", 10))
    cv.set(12, 2, shade("grey", 15))
    return cv


def cross_picture():
    cv = Canvas(16, 16, TRANSPARENT)
    cv.rect(6, 0, 11, 16, 0)
    cv.rect(2, 3, 15, 8, 0)
    cv.rect(7, 1, 10, 15, shade("sand", 14))
    cv.rect(3, 4, 14, 7, shade("sand", 14))
    cv.rect(9, 1, 10, 15, shade("sand", 8))
    return cv


def fish_picture():
    cv = Canvas(16, 16, TRANSPARENT)
    cv.polygon([(1, 8), (5, 4), (10, 4), (13, 8), (10, 12), (5, 12)], shade("sea", 4))
    cv.polygon([(2, 8), (5, 5), (10, 5), (12, 8), (10, 11), (5, 11)], shade("sea", 11))
    cv.polygon([(3, 9), (12, 9), (10, 11), (5, 11)], shade("grey", 13))
    cv.polygon([(12, 8), (16, 4), (16, 12)], shade("sea", 7))
    cv.set(4, 7, 0)
    for x in (7, 9):
        cv.set(x, 6, shade("sea", 6))
    return cv


def bell_picture():
    cv = Canvas(16, 16, TRANSPARENT)
    cv.rect(2, 0, 14, 2, shade("wood", 4))  # the yoke
    cv.rect(7, 2, 9, 3, shade("grey", 4))
    cv.polygon([(5, 3), (11, 3), (12, 8), (15, 14), (1, 14), (4, 8)], shade("sand", 2))
    cv.polygon([(6, 4), (10, 4), (11, 8), (13, 13), (3, 13), (5, 8)], shade("sand", 9))
    cv.rect(6, 4, 8, 12, shade("sand", 12))  # the shine
    cv.rect(2, 11, 14, 12, shade("sand", 5))  # the lip's band
    cv.polygon([(9, 7), (10, 7), (10, 10), (9, 13), (8, 13), (9, 10)], 0)  # the crack
    cv.disc(8, 14.5, 1.5, shade("grey", 3))  # the clapper
    return cv


def native_face_picture(mood):
    """A face under a headband and feather: mood 0 content, 1 wary, 2 cross, 3 angry."""
    cv = Canvas(16, 16, TRANSPARENT)
    skin = shade("earth", 10)
    cv.disc(8, 9, 6.5, 0)
    cv.disc(8, 9, 5.5, skin)
    cv.rect(2, 3, 14, 5, 4 if mood == 3 else shade("sea", 7))  # the headband
    cv.polygon([(10, 4), (13, 0), (14, 1), (12, 4)], shade("grey", 14))  # a feather
    cv.rect(3, 6, 13, 8, skin)
    for x in (5, 10):
        cv.rect(x, 7, x + 2, 9, 0)  # eyes
        if mood >= 2:  # brows drawn down toward the nose
            cv.set(x + (1 if x == 5 else 0), 6, 0)
            cv.set(x + (2 if x == 5 else -1), 7, 0)
    if mood == 0:  # a broad smile
        for x, y in ((4, 10), (5, 11), (10, 11), (11, 10)):
            cv.set(x, y, 0)
        cv.rect(6, 12, 10, 13, 0)
        cv.rect(6, 11, 10, 12, 15)
    elif mood == 1:  # a straight mouth
        cv.rect(5, 12, 11, 13, 0)
    else:  # a frown, open when angry
        for x, y in ((4, 13), (5, 12), (10, 12), (11, 13)):
            cv.set(x, y, 0)
        cv.rect(6, 11, 10, 12, 0)
        if mood == 3:
            cv.rect(6, 12, 10, 14, 4)
    if mood == 3:  # war paint on the cheeks
        for x in (3, 12):
            cv.rect(x, 9, x + 1, 12, 12)
    return cv


# The colony screen draws the rebel at (2, 132) and the tory against the panel's right edge at
# y 132, above the row of colonists that starts at y 142: nine rows high, the figures end at
# y 140 and leave a row clear above the colonists' heads (at 16 rows the rebel hung over the
# first colonist's head). The rebel's percentage is written right after its picture and the
# tories' right before theirs, so each keeps a blank column on its text's side.
PARTISAN_ROWS = {
    True: ["..HHHH..M.",  # the rebel in a blue coat with a musket, buff breeches
           ".HHHHHH.M.",
           "..SSES..M.",
           "...SS..SM.",
           ".CLCCCCCM.",
           ".CLCCCC.M.",
           ".CLCCCC.W.",
           "..GG.GG.W.",
           "..KK.KK..."],
    False: [".M..HHHH..",  # the tory in a red coat with white cross belts and white breeches
            ".M.HHHHHH.",
            ".M..SESS..",
            ".MS..SS...",
            ".MCXCCCXC.",
            ".MCCXCXCC.",
            ".WCCCXCCC.",
            ".W.GG.GG..",
            "...KK.KK.."],
}


def partisan_picture(rebel):
    """A figure of the colonies' politics: the rebel in blue, the tory in red."""
    colours = {"H": 0, "S": shade("sand", 12), "E": 0, "C": 1 if rebel else 4,
               "L": 9 if rebel else 12, "X": 15, "K": 0, "M": shade("grey", 7),
               "W": shade("wood", 6), "G": shade("earth", 8) if rebel else shade("grey", 13)}
    rows = PARTISAN_ROWS[rebel]
    cv = Canvas(len(rows[0]), len(rows), TRANSPARENT)
    for y, row in enumerate(rows):
        for x, mark in enumerate(row):
            if mark != ".":
                cv.set(x, y, colours[mark])
    return cv


# The units' pictures (the icon numbers of the UNIT section of NAMES.TXT): people on foot or
# on horseback with the sign of their trade, the artillery, the wagon train and
# the ships, from the caravel's single mast to the man-of-war's three and its gun ports. Like
# the other icons they keep below colour 152: the fleet and congress reports draw them.
def horse(cv, x0=0):
    body = shade("earth", 5)
    cv.polygon([(x0 + 2, 9), (x0 + 12, 9), (x0 + 13, 12), (x0 + 1, 12)], body)
    cv.polygon([(x0 + 11, 9), (x0 + 14, 4), (x0 + 16, 5), (x0 + 14, 10)], body)  # the neck
    for x in (x0 + 2, x0 + 5, x0 + 9, x0 + 12):
        cv.rect(x, 12, x + 1, 16, shade("earth", 3))
    cv.rect(x0, 9, x0 + 2, 13, shade("earth", 2))  # the tail


# The scout rides to the left: the labour report draws its icon two pixels right of the
# shadow and writes "Seasoned Scouts" 12 pixels right of the cell, over the icon's rows 2-6, so
# the rider, the horse's head and the spyglass keep to the nine left columns above row 9 (a
# column clear before the name) and only the horse's back, its tail and its legs reach further
# right, below the name. Facing right, the horse's head and the spyglass covered the name's
# first letter.
SCOUT_NAME_ROWS = 9  # the icon's rows 0-8 keep to its nine left columns


def scout_picture(skin):
    cv = Canvas(16, 16, TRANSPARENT)
    body = shade("earth", 5)
    cv.polygon([(3, 9), (14, 9), (15, 12), (2, 12)], body)
    cv.polygon([(5, 9), (2, 4), (0, 5), (2, 10)], body)  # the neck and the head
    cv.set(1, 5, 0)  # the eye
    for x in (3, 6, 10, 13):
        cv.rect(x, 12, x + 1, 16, shade("earth", 3))
    cv.rect(14, 9, 16, 13, shade("earth", 2))  # the tail
    cv.polygon([(5, 3), (8, 3), (9, 9), (4, 9)], shade("forest", 7))  # the rider's coat
    cv.disc(6.5, 2.2, 1.8, skin)
    cv.rect(4, 0, 9, 1, shade("wood", 4))  # the hat's brim
    cv.rect(5, -1, 8, 0, shade("wood", 4))
    cv.set(7, 2, 0)  # the eye behind the glass
    cv.rect(1, 2, 6, 3, shade("sand", 13))  # the spyglass raised to the eye
    cv.rect(1, 1, 3, 4, shade("sand", 9))
    return cv


def rider(cv, coat, skin, hat):
    cv.polygon([(5, 2), (9, 2), (10, 9), (4, 9)], coat)
    cv.disc(7, 1.5, 1.8, skin)
    cv.rect(5, 0, 10, 1, hat)


def walker(cv, coat, skin, hat, legs=None, coat_dark=None):
    """A colonist on foot: legs and shoes, a coat with its shaded side and a belt, an arm at
    each side, a face with eyes under a brimmed hat."""
    legs = legs if legs is not None else shade("grey", 3)
    cv.rect(4, 13, 6, 15, legs)
    cv.rect(8, 13, 10, 15, legs)
    cv.rect(3, 15, 6, 16, 0)
    cv.rect(8, 15, 11, 16, 0)
    cv.polygon([(4, 6), (10, 6), (11, 13), (3, 13)], coat)
    if coat_dark is not None:
        cv.polygon([(8, 6), (10, 6), (11, 13), (8, 13)], coat_dark)
        cv.rect(2, 7, 3, 11, coat_dark)  # the left arm
        cv.set(2, 11, skin)
    cv.rect(3, 10, 11, 11, shade("earth", 2))  # the belt
    cv.rect(6, 5, 8, 6, skin)  # the neck
    cv.disc(7, 3.5, 2.6, skin)
    cv.set(6, 3, 0)  # the eyes
    cv.set(8, 3, 0)
    if hat is not None:
        cv.rect(4, 0, 10, 2, hat)
        cv.rect(3, 1, 11, 2, hat)


def musket(cv):
    cv.polygon([(11, 15), (14, 1), (15, 2), (12, 15)], shade("grey", 7))
    cv.rect(11, 11, 13, 15, shade("wood", 6))


def ship_picture(masts, sail, hull, ports=False, flag=None):
    cv = Canvas(16, 16, TRANSPARENT)
    cv.polygon([(0, 11), (16, 11), (13, 15), (2, 15)], hull)
    cv.rect(1, 11, 15, 12, shade("wood", 10))
    if ports:
        for x in range(3, 14, 3):
            cv.set(x, 13, 0)
    xs = {1: [8], 2: [5, 11], 3: [3, 8, 13]}[masts]
    for x in xs:
        cv.rect(x, 1, x + 1, 11, shade("wood", 3))
        w = 2 if masts == 3 else 3
        cv.polygon([(x - w, 2), (x + w + 1, 2), (x + w + 2, 9), (x - w - 1, 9)], sail)
    if flag is not None:
        cv.rect(xs[0], 0, xs[0] + 3, 2, flag)
    return cv


def native(cv, skin, x0=0):
    """A native on foot: bare arms, a breechcloth, a headband with a feather."""
    cv.polygon([(x0 + 4, 6), (x0 + 10, 6), (x0 + 10, 12), (x0 + 4, 12)], skin)
    cv.rect(x0 + 4, 10, x0 + 10, 13, shade("earth", 4))
    cv.rect(x0 + 4, 13, x0 + 6, 16, skin)
    cv.rect(x0 + 8, 13, x0 + 10, 16, skin)
    cv.disc(x0 + 7, 3.5, 2.6, skin)
    cv.rect(x0 + 4, 2, x0 + 10, 3, 4)
    cv.polygon([(x0 + 8, 2), (x0 + 10, -1), (x0 + 11, 0), (x0 + 9, 2)], shade("grey", 14))


def unit_picture(icon):
    cv = Canvas(16, 16, TRANSPARENT)
    skin = shade("sand", 12)
    native_skin = shade("earth", 10)
    if icon in (59, 60, 61, 62):  # the experts: pioneer, soldier, scout, missionary
        if icon == 61:
            return scout_picture(skin)
        return colonist_picture({59: 20, 60: 21, 62: 24}[icon])
    if icon in (74, 75, 76, 77, 78):  # the same trades in a free colonist's plain coat
        # A homespun brown, so that the figure stands out from the pale boxes it is drawn on
        # (the battle odds, the colony's and Europe's docks) as from the land.
        coat = shade("earth", 7)
        if icon in (76, 77):
            horse(cv)
            rider(cv, coat, skin, shade("grey", 2))
            if icon == 76:
                cv.rect(9, 3, 14, 5, shade("grey", 9))  # a plain spyglass
            else:
                cv.polygon([(9, 9), (14, 0), (15, 1), (10, 9)], shade("grey", 7))  # a musket
            return cv
        walker(cv, coat, skin, shade("grey", 2), coat_dark=shade("earth", 4))
        if icon == 74:  # a spade
            cv.rect(12, 2, 13, 12, shade("wood", 8))
            cv.rect(11, 12, 15, 16, shade("grey", 12))
        elif icon == 75:  # a musket
            musket(cv)
        else:  # a cross
            cv.rect(12, 2, 14, 14, shade("wood", 10))
            cv.rect(10, 5, 16, 7, shade("wood", 10))
        return cv
    if icon == 64:  # the king's regulars in red
        walker(cv, 4, skin, 0, 15, coat_dark=shade("wood", 2))
        cv.rect(5, 7, 6, 12, 15)
        musket(cv)
        return cv
    if icon == 126:  # the continental army in blue, buff breeches
        walker(cv, 1, skin, 0, shade("sand", 11), coat_dark=shade("sea", 1))
        cv.rect(5, 7, 6, 12, shade("sand", 11))
        musket(cv)
        return cv
    if icon == 73:  # veteran dragoons: a green coat and a musket on horseback
        horse(cv)
        rider(cv, shade("forest", 4), skin, 0)
        cv.rect(5, 3, 9, 4, shade("sand", 11))  # the cross belt
        cv.polygon([(9, 9), (14, 0), (15, 1), (10, 9)], shade("grey", 7))
        return cv
    if icon in (110, 118):  # continental cavalry in blue, the king's cavalry in red
        horse(cv)
        rider(cv, 1 if icon == 110 else 4, skin, 0)
        if icon == 118:
            cv.rect(5, 4, 10, 5, 15)  # white facings
        cv.polygon([(10, 8), (15, 0), (16, 1), (11, 9)], shade("grey", 12))  # a sabre
        return cv
    if icon == 127:  # treasure: a chest spilling gold coins
        cv.rect(2, 7, 14, 15, shade("wood", 6))
        cv.polygon([(2, 7), (3, 3), (13, 3), (14, 7)], shade("wood", 8))
        cv.frame(2, 7, 14, 15, shade("wood", 2))
        cv.rect(7, 9, 9, 12, shade("sand", 14))  # the lock
        for x, y in ((4, 3), (7, 2), (10, 3), (12, 14), (14, 13)):
            cv.disc(x + 0.5, y + 0.5, 1.4, shade("sand", 13))
            cv.set(x, y, shade("sand", 15))
        return cv
    if icon in (132, 133):  # braves: a bow; armed braves: a musket
        native(cv, native_skin)
        if icon == 132:
            for y in range(1, 15):
                cv.set(13 + (1 if 4 <= y <= 11 else 0), y, shade("wood", 7))
            cv.rect(12, 1, 13, 15, shade("grey", 13))  # the string
        else:
            musket(cv)
        return cv
    if icon in (134, 135):  # mounted braves with a lance, mounted warriors with a musket
        cv = Canvas(16, 16, TRANSPARENT)
        horse(cv)
        cv.rect(2, 9, 12, 10, 12)  # a painted blanket
        rider(cv, native_skin, native_skin, 4)
        cv.polygon([(8, 0), (10, -1), (11, 0), (9, 1)], shade("grey", 14))
        if icon == 134:
            cv.polygon([(9, 10), (15, 0), (16, 0), (10, 10)], shade("wood", 8))
            cv.rect(14, 0, 16, 2, shade("grey", 12))
        else:
            cv.polygon([(9, 9), (14, 0), (15, 1), (10, 9)], shade("grey", 7))
        return cv
    if icon in (71, 66):  # artillery: a cannon on its carriage; damaged, its barrel down
        if icon == 71:
            cv.polygon([(1, 6), (12, 4), (13, 7), (2, 9)], shade("grey", 4))
            cv.rect(12, 4, 14, 8, shade("grey", 2))
        else:
            cv.polygon([(2, 10), (13, 12), (12, 15), (1, 13)], shade("grey", 4))
            cv.rect(12, 12, 14, 16, shade("grey", 2))
        cv.polygon([(3, 9), (12, 8), (10, 12), (4, 12)], shade("wood", 6))
        cv.disc(5, 12.5, 3, shade("wood", 3))
        cv.disc(5, 12.5, 1.2, shade("wood", 9))
        if icon == 66:  # a splintered wheel and smoke
            cv.rect(3, 11, 7, 12, shade("wood", 1))
            cv.disc(10, 4, 2.5, shade("grey", 9))
            cv.disc(13, 3, 2, shade("grey", 11))
        return cv
    if icon == 72:  # a wagon train: a covered wagon
        cv.polygon([(2, 3), (14, 3), (15, 9), (1, 9)], shade("parchment", 14))
        for x in (4, 8, 12):
            cv.rect(x, 3, x + 1, 9, shade("parchment", 9))
        cv.rect(1, 9, 15, 11, shade("wood", 5))
        for x in (4, 12):
            cv.disc(x, 12.5, 2.8, shade("wood", 2))
            cv.disc(x, 12.5, 1, shade("wood", 9))
        return cv
    ships = {79: (1, shade("parchment", 14), shade("wood", 6)),
             80: (2, shade("parchment", 14), shade("wood", 4)),
             81: (3, shade("parchment", 13), shade("wood", 3)),
             111: (2, shade("grey", 4), shade("grey", 3)),
             112: (2, shade("parchment", 15), shade("sea", 3)),
             113: (3, shade("parchment", 15), shade("sea", 2))}
    masts, sail, hull = ships[icon]
    return ship_picture(masts, sail, hull, ports=icon in (111, 112, 113),
                        flag=0 if icon == 111 else (12 if icon >= 112 else None))


# The icons of the UNIT section of NAMES.TXT, and those the unit icon chooses for a unit of a
# trade without its expert (74-78) or for damaged artillery (66).
UNIT_ICONS = (59, 60, 61, 62, 64, 71, 72, 73, 79, 80, 81, 110, 111, 112, 113, 118, 126, 127,
              132, 133, 134, 135, 74, 75, 76, 77, 78, 66)


# The colony land's mark over a tile that yields nothing: a red ring with a bar across.
def zero_mark_picture():
    cv = Canvas(16, 16, TRANSPARENT)
    cv.disc(8, 8, 7, 12)
    cv.disc(8, 8, 5, TRANSPARENT)
    cv.polygon([(3, 4), (4, 3), (13, 12), (12, 13)], 12)
    return cv


# The small flags over colonies on the map (centred 6 pixels in, bottom row 4 below the
# tile's top, so five rows keep inside the tile): a field in the nation's colour, each with its own sign, and the rebels' flag of
# stripes with a blue corner.
# The powers' flags as they flew in the age of the colonies: England's red cross of Saint George
# on white, France's golden lilies on royal blue, Spain's ragged red saltire of Burgundy on
# white and the Netherlands' orange, white and blue of the Prince's flag.
# The icon sheet's flags keep to the colours below 152, which the reports' backgrounds leave
# alone: their orange and gold are the VGA colours'; the new game's picture of the powers has
# the ramps' brighter ones.
FLAG_RED, FLAG_WHITE, FLAG_BLUE = 4, 15, 1
FLAG_ORANGE, FLAG_ICON_ORANGE, FLAG_ICON_GOLD = 233, 6, 14


def flag_gold(icon=False):
    return FLAG_ICON_GOLD if icon else shade("gold", 13)


def flag_cloth(cv, nation, x0, y0, w, h, icon=False):
    """Paints the cloth of a power's flag into the rectangle (x0, y0, w, h) of the canvas; with
    icon, in the icon sheet's colours."""
    if nation == 3:  # three stripes across
        orange = FLAG_ICON_ORANGE if icon else FLAG_ORANGE
        for k, c in enumerate((orange, FLAG_WHITE, FLAG_BLUE)):
            cv.rect(x0, y0 + h * k // 3, x0 + w, y0 + h * (k + 1) // 3, c)
        return
    cv.rect(x0, y0, x0 + w, y0 + h, FLAG_BLUE if nation == 1 else FLAG_WHITE)
    if nation == 0:  # the cross: a fifth of the height wide, at least one pixel
        t = max(1, h // 5)
        cx, cy = x0 + (w - t + 1) // 2, y0 + (h - t + 1) // 2
        cv.rect(cx, y0, cx + t, y0 + h, FLAG_RED)
        cv.rect(x0, cy, x0 + w, cy + t, FLAG_RED)
    elif nation == 1:  # three lilies, two over one
        spots = ((0.27, 0.28), (0.73, 0.28), (0.5, 0.72))
        for fx, fy in spots:
            lily(cv, x0 + int(fx * w), y0 + int(fy * h), h)
    elif nation == 2:  # the saltire of two ragged staves, their knots left and right
        t = max(1, h // 5)
        for y in range(h):
            for side in (0, 1):
                u = y * (w - 1) / max(1, h - 1)
                x = u if side == 0 else w - 1 - u
                cv.rect(x0 + int(x) - t // 2, y0 + y, x0 + int(x) - t // 2 + t, y0 + y + 1,
                        FLAG_RED)
                if h >= 12 and y % 5 == 2:  # a knot cut on the staff
                    cv.rect(x0 + int(x) - t // 2 - 1, y0 + y, x0 + int(x) + t - t // 2 + 1,
                            y0 + y + 1, FLAG_RED)


LILY = ["...#...",
        "..###..",
        "#..#..#",
        "##.#.##",
        ".#####.",
        "...#...",
        "..#.#.."]


def lily(cv, cx, cy, h):
    """A lily of France centred on (cx, cy): a point on a small flag, drawn out from a flag
    14 pixels high on."""
    gold = flag_gold()
    if h < 14:
        cv.set(cx, cy, gold)
        return
    for y, row in enumerate(LILY):
        for x, ch in enumerate(row):
            if ch == "#":
                cv.set(cx - 3 + x, cy - 3 + y, gold)


def flag_picture(nation):
    cv = Canvas(9, 5, TRANSPARENT)
    if nation is None:
        for y in range(5):
            cv.rect(0, y, 9, y + 1, 12 if y % 2 == 0 else 15)
        cv.rect(0, 0, 4, 3, 1)
        cv.set(1, 1, 15)
        cv.set(2, 1, 15)
    elif nation == 2:
        # The ragged saltire as the small flag can show it: a red cross of Saint Andrew.
        cv.rect(0, 0, 9, 5, FLAG_WHITE)
        for x, y in ((2, 1), (6, 1), (3, 2), (5, 2), (4, 2), (2, 3), (6, 3)):
            cv.set(x, y, FLAG_RED)
    elif nation == 1:
        cv.rect(0, 0, 9, 5, FLAG_BLUE)
        for x, y in ((2, 1), (6, 1), (4, 3)):
            cv.set(x, y, flag_gold(True))
    else:
        flag_cloth(cv, nation, 1, 1, 7, 3, True)
    cv.frame(0, 0, 9, 5, 0)
    return cv


REPORT_ICONS = {55: hammer_picture, 57: cross_picture, 58: fish_picture, 63: bell_picture,
                114: lambda: native_face_picture(0), 115: lambda: native_face_picture(1),
                116: lambda: native_face_picture(2), 117: lambda: native_face_picture(3),
                124: lambda: partisan_picture(True), 125: lambda: partisan_picture(False),
                65: zero_mark_picture, 119: lambda: flag_picture(0), 120: lambda: flag_picture(1),
                121: lambda: flag_picture(2), 122: lambda: flag_picture(3),
                131: lambda: flag_picture(None)}


# The icon sheet's full-hold goods (sprites 23-38) at 11 x 12: the colony and Europe screens
# draw them at y 181 in cells of 19 with the stock or the prices from y 194 (a row of the cell's
# foot is left between them), and the economy
# report's second page in columns 14 apart whose rules lie 11 columns after each icon's left
# edge. At 16 x 16 the hammer's handle stood beside the "1" of 100 (read "00") and the icons
# crossed the rules.
GOODS_ICON_SIZE = (11, 12)


def goods_icon(g):
    """The good's picture reduced to GOODS_ICON_SIZE."""
    return reduced(goods_picture(g), *GOODS_ICON_SIZE)


def reduced(full, w, h):
    """The picture reduced to w x h: each pixel the commonest colour of the picture's pixels
    under it, transparent only where most of them are."""
    cv = Canvas(w, h, TRANSPARENT)
    for y in range(h):
        for x in range(w):
            counts = {}
            for sy in range(y * full.h // h, max(y * full.h // h + 1, (y + 1) * full.h // h)):
                for sx in range(x * full.w // w, max(x * full.w // w + 1, (x + 1) * full.w // w)):
                    c = full.px[sy * full.w + sx]
                    counts[c] = counts.get(c, 0) + 1
            solid = {c: k for c, k in counts.items() if c != TRANSPARENT}
            if solid and sum(solid.values()) * 2 >= sum(counts.values()):
                cv.set(x, y, max(sorted(solid), key=lambda c: solid[c]))
    return cv


def icon_sheet_sprite(n):
    """Sprite n + 1 of the icon sheet: icon_sprite(n), the full-hold goods reduced."""
    return goods_icon(n - 22) if 22 <= n < 38 else icon_sprite(n)


def icon_sprite(n):
    if 22 <= n < 38:
        return goods_picture(n - 22)
    if 38 <= n < 54:
        return part_picture(n - 38)
    if 81 <= n < 108:
        return within_columns(colonist_picture(n - 81), COLONIST_COLUMNS)
    if n + 1 == 67:  # the native convert, whose picture follows the last trade's
        return colonist_picture(27)
    drawn = make_icon_art.icon_picture(n + 1, Canvas, shade, TRANSPARENT)
    if drawn is not None:
        return drawn
    if n + 1 in REPORT_ICONS:
        return REPORT_ICONS[n + 1]()
    if n + 1 in UNIT_ICONS:
        return unit_picture(n + 1)
    return symbol(n, 16, 16, 2)


def solid_sprite(w, h, c):
    return Canvas(w, h, c)


def pointer_sprite(n):
    cv = Canvas(16, 16, TRANSPARENT)
    pts = [(0, 0), (0, 13), (4, 10), (7, 15), (9, 14), (6, 9), (11, 9)]
    cv.polygon([(x + 0.5, y + 0.5) for x, y in pts], 0)
    cv.polygon([(x * 0.75 + 1.2, y * 0.75 + 1.6) for x, y in pts], 15 if n % 2 == 0 else 14)
    return cv


# ---- Portraits of the text boxes -----------------------------------------------------------------
# Heads and shoulders (tools/make_portrait_art.py) at the sizes the boxes lay out: tribe leaders
# (feathers in the tribe's colour, the face by the tribe's mood 0 content to 3 angry), the king
# (crown and ermine; his face sheet moves the mouth), the advisors (dressed for their offices)
# and the European leaders (a coat in the power's colour). Sprite 1 of each sheet is the
# portrait.

TRIBE_COLOURS = [12, 14, 10, 9, 13, 11, 6, 4]
NATION_COLOURS = [12, 9, 14, 10]
PORTRAIT_W, PORTRAIT_H = 64, 80


def tribe_portrait(tribe, mood):
    look = make_portrait_art.tribe_look(tribe, mood, shade, TRIBE_COLOURS)
    return make_portrait_art.framed(Canvas, shade, look, PORTRAIT_W, PORTRAIT_H, 0,
                                    shade("earth", 12))


def king_portrait(mood=1):
    return make_portrait_art.framed(Canvas, shade, make_portrait_art.king_look(shade, mood),
                                    PORTRAIT_W, PORTRAIT_H, 0, shade("gold", 13))


# The part of the king's portrait that his face sheet (KIN2) draws again: the mouth and chin.
KING_MOUTH = (22, 40, 42, 50)


def king_face(frame):
    """The king's moving mouth, drawn over his portrait at the same place: the same portrait
    with another mood, cut to the mouth."""
    whole = king_portrait([1, 0, 1, 2][frame % 4])
    cv = Canvas(PORTRAIT_W, PORTRAIT_H, TRANSPARENT)
    x0, y0, x1, y1 = KING_MOUTH
    for y in range(y0, y1):
        for x in range(x0, x1):
            cv.set(x, y, whole.px[y * PORTRAIT_W + x])
    return cv


ADVISOR_W, ADVISOR_H = 48, 56


def advisor_portrait(n):
    return make_portrait_art.framed(Canvas, shade, make_portrait_art.advisor_look(n, shade),
                                    ADVISOR_W, ADVISOR_H, 0, shade("wood", 11))


def leader_portrait(nation):
    look = make_portrait_art.leader_look(nation, shade)
    return make_portrait_art.framed(Canvas, shade, look, ADVISOR_W, ADVISOR_H, 0,
                                    NATION_COLOURS[nation])


# ---- The royal court ------------------------------------------------------------------------
# The audiences: a hall (KINGLSS1 the commission and the king's anger, KINGLSS2 his triumph) with
# the throne on the right; the king's figure (KING1 commissioning, KINGLOSE angry, KINGWIN
# pleased) stands before the throne and the power's envoy (ENGLND, FRANCE, SPAIN, DUTCH + the
# picture number, the coat in the power's colour) before him. Each sheet's first sprite carries
# its position words: the centre column and the bottom row where the audience draws it.
COURT_KING_AT = (236, 168)
COURT_ENVOY_AT = (62, 176)
COURT_TEXT_AREA = (112, 4, 206, 196)  # left, top, right, bottom
# The audience's words (colour 242 of the picture's palette): a pale cream on the tapestry.
COURT_TEXT_COLOURS = {242: (62, 58, 45)}
COURT_SHEETS = ("ENGLND", "FRANCE", "SPAIN", "DUTCH")


def court_picture(n):
    w, h = 320, 200
    cv = Canvas(w, h)
    wall = "red" if n == 1 else "gold"
    for y in range(h):
        for x in range(w):
            if y < 120:
                v = 4 + (x // 20 + y // 30) % 2 + noise(x, y, 40 + n) * 1.5
                cv.px[y * w + x] = shade(wall, v)
            else:  # a chequered floor
                v = 10 if ((x + (y - 120) * 2) // 24 + (y - 120) // 12) % 2 else 5
                cv.px[y * w + x] = shade("rock", v + noise(x, y, 50 + n))
    for x in (24, 88, 152):  # pillars and their capitals
        cv.rect(x, 10, x + 14, 120, shade("parchment", 11))
        cv.rect(x - 3, 6, x + 17, 12, shade("gold", 10))
    cv.rect(0, 0, w, 6, shade("wood", 4))
    cv.rect(200, 30, 272, 60, shade("red", 9))  # the canopy over the throne
    cv.polygon([(200, 60), (272, 60), (236, 76)], shade("red", 7))
    cv.rect(212, 76, 260, 168, shade("gold", 8))  # the throne
    cv.rect(216, 82, 256, 150, shade("red", 6))
    cv.rect(196, 168, 276, 180, shade("rock", 3))  # the dais
    # The tapestry that the audience's words are written on (the court font's column over
    # x 120-196, rows 11-189, in colour 242 of the picture's palette): dark red with a gold
    # border, so that the pale words read; the envoy stands left of it.
    cv.rect(COURT_TEXT_AREA[0], COURT_TEXT_AREA[1], COURT_TEXT_AREA[2], COURT_TEXT_AREA[3],
            shade("gold", 10))
    for y in range(COURT_TEXT_AREA[1] + 2, COURT_TEXT_AREA[3] - 2):
        for x in range(COURT_TEXT_AREA[0] + 2, COURT_TEXT_AREA[2] - 2):
            cv.set(x, y, shade("red", 1 + ((x // 6 + y // 6) % 2)))
    cv.frame(0, 0, w, h, shade("wood", 3))
    cv.frame(1, 1, w - 1, h - 1, shade("wood", 9))
    return cv


def court_figure(robe, trim, mood, crown, power=None):
    """A standing figure 40 wide and 72 high: a long robe or coat, and the head and shoulders
    of the king (crown, ermine) or of the power's envoy (its leader's dress)."""
    cv = Canvas(40, 72, TRANSPARENT)
    cv.polygon([(7, 71), (33, 71), (29, 26), (11, 26)], robe)
    cv.polygon([(20, 71), (33, 71), (29, 26), (22, 26)], shade("grey", 2) if not crown else
               shade("red", 7))
    cv.rect(18, 30, 22, 71, trim)
    cv.rect(11, 68, 17, 72, 0)  # the shoes
    cv.rect(23, 68, 29, 72, 0)
    if crown:
        look = make_portrait_art.king_look(shade, mood)
    else:
        look = make_portrait_art.leader_look(power, shade)
        look.mood = mood
    make_portrait_art.bust(cv, shade, look, 4, 0, 32, 36)
    return cv


def make_court(pack):
    for n in (1, 2):
        pack.picture(f"KINGLSS{n}", court_picture(n), True, COURT_TEXT_COLOURS)
    for name, mood in (("KING1", 1), ("KINGLOSE", 3), ("KINGWIN", 0)):
        pack.sprites(name, [court_figure(shade("red", 10), shade("gold", 12), mood, True)],
                     hot=lambda k, cv: COURT_KING_AT)
    for power, name in enumerate(COURT_SHEETS):
        for n in (1, 2):
            pack.sprites(f"{name}{n}",
                         [court_figure(shade(*make_portrait_art.LEADER_COATS[power]),
                                       shade("gold", 12), 1 if n == 1 else 0, False, power)],
                         hot=lambda k, cv: COURT_ENVOY_AT)


# ---- The continental congress -----------------------------------------------------------------
# The hall (CCBKGD): a gallery of five rows of five niches under a vaulted ceiling. Each founding
# father's portrait sheet (CC-00 to CC-24) carries in its first sprite's position words the
# centre column and bottom row of the niche that the portrait order gives him (slot s = the
# father's place in CONGRESS_ORDER, row s // 5, column s % 5).
CONGRESS_ORDER = (6, 20, 1, 23, 24, 22, 7, 3, 8, 18, 4, 21, 10, 13, 0, 17, 5, 12, 15, 11, 2, 9,
                  14, 19, 16)
CONGRESS_FIELD_RAMPS = ("gold", "sea", "red", "forest", "grey")


def congress_niche(slot):
    return 44 + 58 * (slot % 5), 56 + 36 * (slot // 5)


def vacant_chair(cv, cx, bottom):
    """An empty high-backed chair in a niche: the seat that waits for its father. A portrait
    (36 x 32, standing on the niche's floor) covers it whole."""
    back, seat, leg = shade("wood", 6), shade("wood", 8), shade("wood", 4)
    cv.rect(cx - 6, bottom - 27, cx + 7, bottom - 24, back)  # the top rail
    cv.rect(cx - 6, bottom - 24, cx - 4, bottom - 12, back)  # the stiles
    cv.rect(cx + 5, bottom - 24, cx + 7, bottom - 12, back)
    cv.rect(cx - 2, bottom - 23, cx + 3, bottom - 14, shade("red", 5))  # the upholstered back
    cv.rect(cx - 7, bottom - 12, cx + 8, bottom - 9, seat)  # the seat
    cv.rect(cx - 6, bottom - 9, cx - 4, bottom - 1, leg)  # the legs
    cv.rect(cx + 5, bottom - 9, cx + 7, bottom - 1, leg)
    cv.rect(cx - 3, bottom - 5, cx + 4, bottom - 4, leg)  # the stretcher


def congress_picture(font):
    w, h = 320, 200
    cv = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            v = 5 + (x // 16 + y // 16) % 2 + noise(x, y, 77) * 1.5
            cv.px[y * w + x] = shade("wood", v)
    cv.rect(0, 0, w, 18, shade("parchment", 12))  # the ceiling's frieze
    title = make_setup_art.section("LABELS.TXT", "MISC")[37]
    plate = (font.width(title) + 16) if font else 0
    for x in range(0, w, 20):
        if abs(x + 9 - w // 2) > plate // 2 + 9:
            cv.rect(x + 2, 4, x + 16, 14, shade("gold", 9))
    if font:  # the hall's name on a plate in the middle of the frieze
        cv.rect(w // 2 - plate // 2, 3, w // 2 + plate // 2, 15, shade("wood", 2))
        cv.frame(w // 2 - plate // 2, 3, w // 2 + plate // 2, 15, shade("gold", 9))
        font.draw_centred(cv, title, 0, w, 6, shade("gold", 14))
    for slot in range(25):
        cx, bottom = congress_niche(slot)
        cv.rect(cx - 22, bottom - 34, cx + 22, bottom + 1, shade("wood", 2))  # the niche
        vacant_chair(cv, cx, bottom)
        cv.rect(cx - 24, bottom + 1, cx + 24, bottom + 3, shade("gold", 8))  # its sill
    cv.frame(0, 0, w, h, shade("wood", 3))
    cv.frame(1, 1, w - 1, h - 1, shade("gold", 10))
    return cv


def congress_portrait(father, field):
    """A framed half-figure 36 wide and 32 high, the coat in the colour of the father's field."""
    look = make_portrait_art.father_look(father, CONGRESS_FIELD_RAMPS[field], shade)
    cv = Canvas(36, 32, 0)
    make_portrait_art.ground(cv, shade, look, 0, 0, 36, 32)
    make_portrait_art.bust(cv, shade, look, 4, 2, 28, 32)
    cv.frame(0, 0, 36, 32, shade("gold", 11))
    return cv


def make_congress(pack, fields, font):
    pack.picture("CCBKGD", congress_picture(font), True)
    for father in range(25):
        at = congress_niche(CONGRESS_ORDER.index(father))
        pack.sprites(f"CC-{father:02d}", [congress_portrait(father, fields[father])],
                     hot=lambda n, cv, at=at: at)


# ---- The pack -------------------------------------------------------------------------------


class Pack:
    def __init__(self, root, palette):
        self.root = root
        self.palette = palette
        self.rgb = [tuple(expand(v) for v in c) for c in palette]
        self.manifest = []
        self.sprite_sizes = []
        self.layout = ["# The layout of keStu's own asset pack (written by tools/make_assets.py).",
                       "# picture NAME 0 0 FLAG | set NAME COUNT A B V0,V1,... [palette] | "
                       "sprite NAME n X Y HOT_X HOT_Y"]

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def picture(self, name, cv, with_palette, colours=None):
        rgb = list(self.rgb)
        for index, c in (colours or {}).items():
            rgb[index] = tuple(expand(v) for v in c)
        write_png_indexed(self.path("pictures", name + ".png"), cv.w, cv.h, cv.px, rgb)
        self.layout.append(f"picture {name} 0 0 {1 if with_palette else 0}")
        self.manifest.append(name + ".PIK")

    def sprites(self, name, canvases, header=(0, 3, [0, 0, 0, 1]), hot=None, rgb=None):
        """A sheet; with rgb (256 colours, 8-bit) the sheet carries that palette of its own."""
        for n, cv in enumerate(canvases):
            write_png_indexed(self.path("sprites", name, f"{n:03d}.png"), cv.w, cv.h, cv.px,
                              rgb or self.rgb, TRANSPARENT)
        for n, cv in enumerate(canvases):
            self.sprite_sizes.append(f"{name} {n + 1} {cv.w} {cv.h}")
        a, b, values = header
        self.layout.append(f"set {name} {len(canvases)} {a} {b} " + ",".join(map(str, values)) +
                           (" palette" if rgb else ""))
        for n, cv in enumerate(canvases):
            hx, hy = hot(n, cv) if hot else (0, 0)
            self.layout.append(f"sprite {name} {n} 0 0 {hx} {hy}")
        self.manifest.append(name + ".SS")

    def data_text(self, name, lines):
        os.makedirs(self.path("data"), exist_ok=True)
        with open(self.path("data", name), "wb") as f:
            f.write("".join(line + "\r\n" for line in lines).encode("ascii"))
        self.manifest.append(name)

    def hex_file(self, folder, name, data, comment):
        os.makedirs(self.path(folder), exist_ok=True)
        with open(self.path(folder, name + ".hex"), "w") as f:
            f.write(f"# {comment}\n")
            for i in range(0, len(data), 16):
                f.write(" ".join(f"{b:02X}" for b in data[i:i + 16]) + "\n")
        self.manifest.append(name)


def write_gpl(path, palette):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("GIMP Palette\nName: keStu\nColumns: 16\n#\n")
        for i, c in enumerate(palette):
            r, g, b = (expand(v) for v in c)
            f.write(f"{r:3d} {g:3d} {b:3d}\tcolour {i}\n")


# Fonts: (game name, font file, pixel size, cell height). The tiny font is six rows high (cell
# 7), as the game's menus and dialogs are laid out for: a job menu page of 16 trades and the
# custom house's 16 goods fit on the 200-line screen only at that height. Its glyphs are drawn
# pixel by pixel (tools/make_tiny_font.py, no font file): the layouts give its letters and
# digits four columns, too few for a rasterised face to keep its shapes. The large font is
# nine rows high (cell 10): the hall of honour's five places of three lines from y 16 take
# 16 + 5 x (3 x height + 9) rows, which passes the screen's 200 from ten rows on.
FONTS = [
    ("FONTINTR", "DejaVuSans-Bold.ttf", 9, 10),
    ("FONTTINY", None, 7, 7),
    ("FONTKING", "DejaVuSerif-Bold.ttf", 10, 13),
    ("FONT-NP", "DejaVuSerif-Bold.ttf", 9, 11),
]


def make_pack(root, font_tool, font_dir, sound_tool=None, sound_scores=None):
    palette = build_palette()
    pack = Pack(root, palette)
    for folder in ("text", "data", "map", "sound", "pictures", "sprites", "fonts", "palette"):
        os.makedirs(pack.path(folder), exist_ok=True)

    write_gpl(pack.path("palette", "OSTRELL.gpl"), palette)
    pack.manifest.append("OSTRELL.PAL")
    cycle = struct.pack("<h", 1) + bytes([8, 0, SEA_CYCLE, 6]) + bytes(28)
    pack.hex_file("palette", "CYCLE.DAT", cycle,
                  "colour cycles: count, then {colours, phase, first colour, period}")

    # The fonts first: the new game's choice screens write their words with the tiny one.
    fonts_written = True
    if font_tool:
        for name, face, size, cell in FONTS:
            out = pack.path("fonts", name + ".png")
            if face is None:
                make_tiny_font.write_tiny_font(out)
                pack.manifest.append(name + ".FF")
                continue
            r = subprocess.run([font_tool, os.path.join(font_dir, face), str(size), str(cell), out])
            if r.returncode != 0:
                print(f"make_assets: the font tool failed for {name}", file=sys.stderr)
                return 1
            pack.manifest.append(name + ".FF")
    else:
        fonts_written = False

    # Pictures: full screens, the opening's wide strip, reports and wood panels.
    pack.picture("WOODPANL", book_panel_picture(320, 200, 1), False)
    pack.picture("WOODPAN2", wood_picture(320, 200, 2), True,
                 {252 + k: c for k, c in enumerate(EXPLOITS_TEXT_COLOURS)})
    pack.picture("COLONY", colony_picture(), False)
    pack.picture("EUROPE", europe_picture(), False)
    pack.picture("OPENING", panorama_picture(), True)
    pack.picture("OPENBORD", wood_picture(320, 200, 5), False)
    pack.picture("CLOS-BKG", celebration_picture(320, 200, 6), True)
    # The report backgrounds carry a palette: the report frame sets colours 152-251 from it.
    # Those are the game's own there, since nothing sets them back when the report closes.
    tiny = make_setup_art.tiny_font(pack.path("fonts", "FONTTINY.png") if font_tool else None)
    for n in range(1, 9):
        page = parchment_picture(320, 200, 10 + n)
        if n == 2:  # the church affairs report
            page = make_report_art.church_report_picture(page, shade, noise, tiny, REPORT_TEXT)
        pack.picture(f"REPORT{n}", page, True)
    for n in range(1, 11):
        pack.picture(f"LEVN{n:04d}", voyage_picture(n), True)
    pack.picture("CCBKGD", parchment_picture(320, 200, 31), True)
    make_setup_art.make_setup_pictures(pack, Canvas, shade, noise, tiny, flag_cloth)
    # The opening menu's picture.
    pack.picture("OPENMENU", landscape_picture(320, 200, 35), True, OPENING_BOX_COLOURS)

    # Sprite sheets.
    pack.sprites("TERRAIN", [make_terrain_art.terrain_tile(i, Canvas, shade, noise)
                             for i in range(12)])
    pack.sprites("PHYS0", [make_terrain_art.phys0_sprite(n, Canvas, shade, noise, TRANSPARENT,
                                                         symbol, goods_picture, fish_picture)
                           for n in range(154)])
    pack.sprites("ICONS", [icon_sheet_sprite(n) for n in range(135)])
    pack.sprites("BUILDING", [make_building_art.building_sprite(n, Canvas, shade, TRANSPARENT,
                                                                icon_sprite, symbol)
                              for n in range(60)])
    pack.sprites("CURSOR", [pointer_sprite(n) for n in range(8)])
    # The pattern behind the status panel, the boxes and the menu bar.
    pack.sprites("WOODTILE", [pale_wood_picture(32, 24, 7)])
    pack.sprites("PARCH", [parchment_picture(32, 24, 8)])
    pack.sprites("OPENTILE", [pale_wood_picture(32, 24, 9)])
    # Text box colours: the top-left pixel of sprites 1 to 7.
    pack.sprites("TEXTCOLR", [solid_sprite(2, 2, c) for c in (shade("parchment", 13), 0, 15, 8,
                                                                 shade("red", 8), 7,
                                                                 shade("wood", 6))])
    # Portraits. The advisors' and leaders' sheets hold three header words (+16, +18, +20): the
    # rows the box overlaps the portrait, its side (0 left, 1 above, 2 right) and the columns
    # it overlaps at the side. Three rows and three columns: the portrait rests on the box's
    # frame (3 pixels), clear of the text, which starts 3 rows lower.
    for t in range(8):
        for mood in range(4):
            pack.sprites(f"IND{t}A{mood}", [tribe_portrait(t, mood)])
    pack.sprites("KING", [king_portrait()])
    pack.sprites("KIN2", [king_face(k) for k in range(4)])
    for n in range(10):
        pack.sprites(f"MSS{n}", [advisor_portrait(n)], header=(0, 3, [0, 0, 0, 1, 3, n % 3, 3]))
    for nation in range(4):
        pack.sprites(f"MYR{nation}", [leader_portrait(nation)],
                     header=(0, 3, [0, 0, 0, 1, 3, 0 if nation % 2 == 0 else 2, 3]))
    for rank in range(24):
        pack.sprites(f"SCORE{rank + 1:02d}", [score_picture(rank)],
                     hot=lambda n, cv: EXPLOITS_PICTURE_AT)
    make_court(pack)
    make_congress(pack, [f // 5 for f in range(25)], tiny)
    make_declaration_art.make_declaration(pack, Canvas, shade, noise, TRANSPARENT)
    make_woodcuts.make_woodcuts(pack, Canvas, shade, wood_picture)
    pack.sprites("MENUCOLR", [solid_sprite(2, 2, c) for c in (shade("wood", 8), 15, 0, 14, 7,
                                                                 shade("wood", 4), 8)])

    # The opening's and the ending's sprite sets and the ship's path.
    make_show_art.add_show_art(pack, Canvas, shade)

    # The stand-in map of the Americas.
    pack.hex_file("map", "AMER2.MP", make_america.map_bytes(make_america.make_terrain()),
                  "the stand-in map of the Americas, 58 x 72 (tools/make_america.py)")

    # The error database and the report texts, in the wording the error-database tool gives.
    for name, lines in make_error_db.default_files().items():
        pack.data_text(name, lines)

    if sound_tool:
        if sound_scores:
            status = make_sounds.make_sounds(root, sound_tool, sound_scores)
        else:
            with tempfile.TemporaryDirectory() as scores:
                status = make_sounds.make_sounds(root, sound_tool, scores)
        if status != 0:
            return status

    with open(pack.path("layout.txt"), "w") as f:
        f.write("\n".join(pack.layout) + "\n")
    with open(pack.path("sprite_sizes.txt"), "w") as f:
        f.write("# Sprite sizes of keStu's own asset pack (written by tools/make_assets.py):\n"
                "# SET NUMBER WIDTH HEIGHT, sprites numbered from 1 as the game's sheets count "
                "them.\n")
        f.write("\n".join(pack.sprite_sizes) + "\n")
    with open(pack.path("manifest.txt"), "w") as f:
        f.write("# Game files that keStu's own asset pack serves (written by tools/make_assets.py).\n")
        if not fonts_written:
            f.write("# The fonts are left out: no font tool was given.\n")
        f.write("\n".join(pack.manifest) + "\n")
    return 0


def main():
    parser = tool_options.ArgumentParser(description="Writes keStu's own asset pack.")
    parser.add_argument("out")
    parser.add_argument("--font-tool", help="the font tool (tools/font_strip.cpp); no fonts "
                        "without it")
    parser.add_argument("--font-dir", default="/usr/share/fonts/truetype/dejavu",
                        help="the folder of the free fonts it rasterises")
    parser.add_argument("--sound-tool", help="the sound tool (tools/sound_tool.cpp); no sounds "
                        "without it")
    parser.add_argument("--sound-scores", help="keep the sounds' scores in this folder")
    parser.add_argument("--stamp", help="a file written when the pack is whole (for the build)")
    args = parser.parse_args()
    status = make_pack(args.out, args.font_tool, args.font_dir, args.sound_tool,
                       args.sound_scores)
    if status == 0 and args.stamp:
        with open(args.stamp, "w") as f:
            f.write("ok\n")
    return status


if __name__ == "__main__":
    sys.exit(main())
