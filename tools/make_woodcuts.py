"""The woodcuts of first events for keStu's asset pack: WDCUT01-13 (the event's scene, 192 x 112,
its bottom centre stored at the opening's (159, 151)), the wooden frame WOODFRAM around it, and the
name plate NAMEPLAT (left end, middle piece, right end). Called by tools/make_assets.py.

A woodcut is drawn in two inks on a paper tone: dark earth lines and fills over parchment, with
hatching for shade, so that every scene reads as one print style."""

import math

PICTURE_W, PICTURE_H = 192, 112
PICTURE_AT = (159, 151)   # bottom centre: the picture fills (63, 40) to (254, 151)
FRAME_W, FRAME_H = 216, 134
FRAME_AT = (159, 162)     # bottom centre of the frame: it surrounds the picture
PLATE_H = 14


class Woodcut:
    def __init__(self, canvas_class, shade):
        self.cv = canvas_class(PICTURE_W, PICTURE_H)
        self.shade = shade
        self.paper = shade("parchment", 13)
        self.ink = shade("earth", 1)
        self.mid = shade("earth", 6)
        self.cv.rect(0, 0, PICTURE_W, PICTURE_H, self.paper)

    def hatch(self, x0, y0, x1, y1, step=3):
        for y in range(y0, y1):
            for x in range(x0, x1):
                if (x + y) % step == 0:
                    self.cv.set(x, y, self.ink)

    def sea(self, top):
        for y in range(top, PICTURE_H):
            for x in range(PICTURE_W):
                if (x + 3 * int(math.sin(y * 0.9) * 2)) % 9 == 0 or (y - top) % 6 == 0 and x % 4:
                    self.cv.set(x, y, self.mid)

    def ship(self, x, y, size=1.0):
        s = size
        self.cv.polygon([(x - 22 * s, y), (x + 22 * s, y), (x + 15 * s, y + 9 * s),
                         (x - 15 * s, y + 9 * s)], self.ink)
        self.cv.rect(int(x - 1), int(y - 34 * s), int(x + 1), int(y), self.ink)
        for k in (0, 1):
            top = y - 32 * s + k * 15 * s
            self.cv.polygon([(x - 13 * s, top), (x + 13 * s, top), (x + 11 * s, top + 12 * s),
                             (x - 11 * s, top + 12 * s)], self.mid)

    def house(self, x, y, w=16, h=12):
        self.cv.rect(x, y - h, x + w, y, self.mid)
        self.cv.polygon([(x - 2, y - h), (x + w + 2, y - h), (x + w // 2, y - h - 9)], self.ink)
        self.cv.rect(x + w // 2 - 2, y - 6, x + w // 2 + 2, y, self.ink)

    def figure(self, x, y, c=None):
        c = self.ink if c is None else c
        self.cv.disc(x, y - 20, 3, c)
        self.cv.polygon([(x - 4, y - 16), (x + 4, y - 16), (x + 5, y - 4), (x - 5, y - 4)], c)
        self.cv.rect(x - 3, y - 4, x - 1, y, c)
        self.cv.rect(x + 1, y - 4, x + 3, y, c)

    def hut(self, x, y):
        self.cv.polygon([(x - 10, y), (x + 10, y), (x, y - 16)], self.mid)
        self.cv.rect(x - 2, y - 6, x + 2, y, self.ink)

    def ground(self, top):
        self.cv.rect(0, top, PICTURE_W, PICTURE_H, self.shade("parchment", 10))
        self.hatch(0, top, PICTURE_W, PICTURE_H, 5)

    def border(self):
        self.cv.frame(0, 0, PICTURE_W, PICTURE_H, self.ink)
        self.cv.frame(1, 1, PICTURE_W - 1, PICTURE_H - 1, self.ink)


def scene(n, canvas_class, shade):
    """The woodcut of event n (1-13)."""
    w = Woodcut(canvas_class, shade)
    cv = w.cv
    if n == 1:    # land sighted in the west: a ship and a coast on the horizon
        w.sea(60)
        cv.polygon([(0, 60), (50, 44), (90, 52), (120, 60)], w.ink)
        w.ship(130, 80)
    elif n == 2:  # the first colony: houses and a stockade
        w.ground(80)
        for k in range(4):
            w.house(20 + 42 * k, 84)
        for x in range(6, 186, 5):
            cv.rect(x, 86, x + 3, 100, w.ink)
    elif n == 3:  # first contact: two figures meet
        w.ground(84)
        w.figure(76, 96)
        w.figure(116, 96, w.mid)
        cv.rect(84, 80, 108, 82, w.ink)
    elif n == 4:  # a stepped temple
        w.ground(90)
        for k in range(5):
            cv.rect(56 + 10 * k, 90 - 12 * (k + 1), 136 - 10 * k, 90 - 12 * k, w.mid if k % 2 else w.ink)
    elif n == 5:  # a city in the mountains
        for k, x in enumerate((20, 80, 140)):
            cv.polygon([(x - 40, 96), (x + 40, 96), (x, 30 + 10 * k)], w.mid)
        for k in range(5):
            cv.rect(50 + 18 * k, 76, 64 + 18 * k, 96, w.ink)
    elif n == 6:  # the great sea: waves to the horizon and a sun
        w.sea(40)
        cv.disc(150, 30, 12, w.mid)
    elif n == 7:  # a village of huts
        w.ground(86)
        for k in range(5):
            w.hut(24 + 36 * k, 90)
    elif n == 8:  # a spring among trees
        w.ground(80)
        cv.disc(96, 90, 18, w.mid)
        for x in (30, 60, 132, 162):
            cv.rect(x - 2, 50, x + 2, 84, w.ink)
            cv.disc(x, 46, 12, w.ink)
    elif n == 9:  # cargo for Europe: a ship with crates on the quay
        w.sea(70)
        w.ship(120, 78)
        for k in range(3):
            cv.rect(12 + 16 * k, 62, 26 + 16 * k, 74, w.ink)
        cv.rect(0, 74, 70, 80, w.mid)
    elif n == 10:  # rivals met: two ships face each other
        w.sea(70)
        w.ship(56, 78, 0.8)
        w.ship(140, 78, 0.8)
    elif n == 11:  # a town in flames
        w.ground(86)
        for k in range(4):
            w.house(20 + 42 * k, 88)
            for j in range(4):
                cv.polygon([(26 + 42 * k + 3 * j, 66), (30 + 42 * k + 3 * j, 40 + 5 * j),
                            (34 + 42 * k + 3 * j, 66)], w.mid)
    elif n == 12:  # a colony razed: broken walls
        w.ground(80)
        for k in range(5):
            cv.rect(14 + 36 * k, 70 + (k % 2) * 8, 26 + 36 * k, 84, w.ink)
        w.hatch(0, 30, PICTURE_W, 60, 7)
    else:         # a native raid: riders before a burning house
        w.ground(86)
        w.house(140, 88)
        for k in range(3):
            x = 30 + 30 * k
            cv.polygon([(x - 12, 80), (x + 12, 80), (x + 10, 88), (x - 10, 88)], w.mid)
            w.figure(x, 80)
    w.border()
    return cv


def frame(canvas_class, wood_picture):
    return wood_picture(FRAME_W, FRAME_H, 40)


def plate(canvas_class, shade):
    """The plate's left end, middle piece and right end: a dark bronze plate with gilt edges.
    The caption is written on it in a pale ink (palette 92, relative luminance 0.60), so the
    plate's body stays dark (gold step 1, 0.06): 5.9 : 1."""
    pieces = []
    for kind, width in (("left", 8), ("middle", 6), ("right", 8)):
        cv = canvas_class(width, PLATE_H)
        cv.rect(0, 0, width, PLATE_H, shade("gold", 1))
        cv.rect(0, 0, width, 1, shade("gold", 12))
        cv.rect(0, PLATE_H - 1, width, PLATE_H, shade("gold", 6))
        if kind == "left":
            cv.rect(0, 0, 2, PLATE_H, shade("gold", 10))
            cv.rect(0, PLATE_H - 1, 2, PLATE_H, shade("gold", 6))
            cv.disc(4, PLATE_H // 2, 1, shade("gold", 12))
        elif kind == "right":
            cv.rect(width - 2, 0, width, PLATE_H, shade("gold", 6))
            cv.disc(width - 5, PLATE_H // 2, 1, shade("gold", 12))
        pieces.append(cv)
    return pieces


# Each print's own colours: 32 tones from its ink to its paper at palette entries 160-191. The
# rest of a sheet's palette is the game's, so the frame, the plate and its font (drawn while the
# print's palette is on the screen) keep their colours.
PRINT_FIRST, PRINT_TONES = 160, 32
# (ink, paper) in 8-bit RGB by event: sea scenes in blue-grey, fire in red-brown, the rest sepia.
PRINT_INKS = {
    "sepia": ((40, 24, 12), (236, 220, 184)),
    "sea": ((18, 30, 52), (222, 226, 228)),
    "fire": ((60, 14, 8), (244, 214, 168)),
    "green": ((22, 36, 20), (230, 228, 196)),
}
PRINT_KIND = {1: "sea", 2: "sepia", 3: "sepia", 4: "sepia", 5: "green", 6: "sea", 7: "green",
              8: "green", 9: "sea", 10: "sea", 11: "fire", 12: "fire", 13: "fire"}


def print_palette(n, game_rgb):
    ink, paper = PRINT_INKS[PRINT_KIND[n]]
    rgb = list(game_rgb)
    for k in range(PRINT_TONES):
        t = k / (PRINT_TONES - 1)
        rgb[PRINT_FIRST + k] = tuple(round(ink[j] + (paper[j] - ink[j]) * t) for j in range(3))
    return rgb


def to_print_tones(cv, game_rgb):
    """The scene's game colours as the print's tones, by their lightness."""
    def lightness(c):
        r, g, b = game_rgb[c]
        return (0.3 * r + 0.59 * g + 0.11 * b) / 255
    tone = {}
    for i, c in enumerate(cv.px):
        if c not in tone:
            level = round(lightness(c) * (PRINT_TONES - 1) * 1.1)
            tone[c] = PRINT_FIRST + min(PRINT_TONES - 1, level)
        cv.px[i] = tone[c]
    return cv


def make_woodcuts(pack, canvas_class, shade, wood_picture):
    for n in range(1, 14):
        cv = to_print_tones(scene(n, canvas_class, shade), pack.rgb)
        pack.sprites(f"WDCUT{n:02d}", [cv], hot=lambda k, cv: PICTURE_AT,
                     rgb=print_palette(n, pack.rgb))
    pack.sprites("WOODFRAM", [frame(canvas_class, wood_picture)], hot=lambda k, cv: FRAME_AT)
    pack.sprites("NAMEPLAT", plate(canvas_class, shade))
