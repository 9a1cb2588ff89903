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
        self.tepee(x, y, 11, 22)

    def ground(self, top):
        self.cv.rect(0, top, PICTURE_W, PICTURE_H, self.shade("parchment", 10))
        self.hatch(0, top, PICTURE_W, PICTURE_H, 5)
        for x in range(0, PICTURE_W, 7):  # tufts of grass along the ground's edge
            h = 2 + (x * 7) % 3
            self.cv.rect(x, top - h, x + 1, top, self.ink)

    def border(self):
        self.cv.frame(0, 0, PICTURE_W, PICTURE_H, self.ink)
        self.cv.frame(1, 1, PICTURE_W - 1, PICTURE_H - 1, self.ink)

    # The richer shapes: an outline in ink round a fill, as a cutter leaves the lines standing.

    def outlined(self, points, fill):
        cx = sum(p[0] for p in points) / len(points)
        cy = sum(p[1] for p in points) / len(points)
        inner = []
        for x, y in points:
            d = math.hypot(x - cx, y - cy) or 1
            inner.append((x - (x - cx) * 1.3 / d, y - (y - cy) * 1.3 / d))
        self.cv.polygon(points, self.ink)
        self.cv.polygon(inner, fill)

    def sky(self, bottom):
        """Long cuts across the sky, closer towards the horizon, and two clouds."""
        for y in range(bottom // 2, bottom - 2, 4):
            for x in range(3, PICTURE_W - 3):
                if (x + 5 * y) % 23 < 9 + 6 * (y - bottom // 2) // max(1, bottom // 2):
                    self.cv.set(x, y, self.mid)
        for cx, cy, w in ((40, 16, 22), (140, 12, 28)):
            for k in range(3):
                self.cv.disc(cx + (k - 1) * w * 0.4, cy + (k % 2) * 2, w * 0.3, self.ink)
            for k in range(3):
                self.cv.disc(cx + (k - 1) * w * 0.4, cy + (k % 2) * 2, w * 0.3 - 1, self.paper)

    def hills(self, base, amplitude=10, phase=0.0):
        points = [(0, base)]
        for x in range(0, PICTURE_W + 8, 8):
            points.append((x, base - amplitude * (0.6 + 0.4 * math.sin(x * 0.05 + phase))))
        points.append((PICTURE_W, base))
        self.cv.polygon(points, self.ink)
        inner = [(x, y + 1.5) for x, y in points]
        self.cv.polygon(inner, self.shade("parchment", 9))
        for x in range(2, PICTURE_W, 4):
            self.cv.set(x, base - 2, self.ink)

    def pine(self, x, y, h):
        self.cv.rect(x - 1, y - h // 4, x + 1, y, self.ink)
        for k in range(3):
            top = y - h + k * h // 4
            w = 4 + k * 3 * h // 30
            self.outlined([(x, top), (x + w, top + h // 3), (x - w, top + h // 3)], self.mid)

    def oak(self, x, y, h):
        self.cv.rect(x - 2, y - h // 2, x + 2, y, self.ink)
        r = h // 3
        for dx, dy in ((-r * 0.6, 0), (r * 0.6, 0), (0, -r * 0.6)):
            self.cv.disc(x + dx, y - h + r + dy, r, self.ink)
        for dx, dy in ((-r * 0.6, 0), (r * 0.6, 0), (0, -r * 0.6)):
            self.cv.disc(x + dx, y - h + r + dy, r - 1.5, self.mid)
        self.hatch(x - r, y - h + r, x + r, y - h + 2 * r, 3)

    def tepee(self, x, y, half, h):
        self.outlined([(x - half, y), (x + half, y), (x, y - h)], self.paper)
        for k in (-1, 1):  # the poles crossing at the top
            self.cv.polygon([(x, y - h), (x + k * 4, y - h - 5), (x + k * 4 + k, y - h - 4),
                             (x + k, y - h)], self.ink)
        for j in range(3):  # painted bands
            yy = y - h // 3 - j * 3
            self.cv.rect(x - half * (y - yy) // h + 2 - half + half, yy, x + 1, yy + 1, self.ink)
        self.cv.polygon([(x - 3, y), (x + 3, y), (x, y - 8)], self.ink)  # the door
        self.hatch(x + 1, y - h // 2, x + half, y, 2)

    def cabin(self, x, y, w=22, h=14):
        """A log house: logs in rows, a roof of boards, a door, a window and a chimney."""
        self.cv.rect(x, y - h, x + w, y, self.ink)
        self.cv.rect(x + 1, y - h + 1, x + w - 1, y, self.paper)
        for yy in range(y - h + 3, y, 3):
            self.cv.rect(x + 1, yy, x + w - 1, yy + 1, self.mid)
        self.outlined([(x - 3, y - h), (x + w + 3, y - h), (x + w // 2, y - h - 11)], self.mid)
        self.cv.rect(x + w - 6, y - h - 9, x + w - 3, y - h - 3, self.ink)  # the chimney
        for k in range(4):  # its smoke
            self.cv.disc(x + w - 3 + k * 3, y - h - 12 - k * 4, 1.5 + k * 0.4, self.mid)
        self.cv.rect(x + 4, y - 8, x + 9, y, self.ink)
        self.cv.rect(x + w - 9, y - 10, x + w - 4, y - 6, self.ink)
        self.cv.rect(x + w - 7, y - 10, x + w - 6, y - 6, self.paper)

    def plume(self, x, y):
        """Smoke rising from (x, y) and drifting right, in small puffs."""
        for k in range(7):
            self.cv.disc(x + k * 2 + (k % 2), y - 4 - k * 5, 1.5 + k * 0.4, self.mid)

    def horse(self, x, y):
        """A horse facing right, its hooves on row y: body, legs, neck, head and tail."""
        self.outlined([(x - 12, y - 18), (x + 10, y - 18), (x + 12, y - 10), (x - 12, y - 10)],
                      self.mid)
        for dx in (-10, -6, 6, 10):
            self.cv.rect(x + dx, y - 11, x + dx + 2, y, self.ink)
        self.cv.polygon([(x + 8, y - 18), (x + 13, y - 28), (x + 17, y - 27), (x + 12, y - 16)],
                        self.ink)
        self.cv.polygon([(x + 13, y - 28), (x + 20, y - 24), (x + 18, y - 21), (x + 12, y - 24)],
                        self.ink)
        self.cv.polygon([(x - 12, y - 17), (x - 17, y - 8), (x - 15, y - 8), (x - 11, y - 14)],
                        self.ink)

    def person(self, x, y, facing=1, native=False, reach=False):
        """A figure of some 40 rows: a settler in a brimmed hat and a long coat, or a native
        with a feather, a bare chest and a breechcloth; with reach, an arm held out."""
        ink, paper, mid = self.ink, self.paper, self.mid
        # Legs
        self.cv.polygon([(x - 4, y - 14), (x - 1, y - 14), (x - 3, y), (x - 6, y)], ink)
        self.cv.polygon([(x + 1, y - 14), (x + 4, y - 14), (x + 6, y), (x + 3, y)], ink)
        if native:
            self.outlined([(x - 6, y - 32), (x + 6, y - 32), (x + 5, y - 16), (x - 5, y - 16)],
                          paper)
            self.cv.rect(x - 5, y - 17, x + 6, y - 14, ink)  # the belt
            self.cv.polygon([(x - 3, y - 14), (x + 3, y - 14), (x + 2, y - 7), (x - 2, y - 7)],
                            mid)
            for k in range(3):  # a necklace
                self.cv.set(x - 2 + 2 * k, y - 29 + (k % 2), ink)
        else:
            self.outlined([(x - 6, y - 32), (x + 6, y - 32), (x + 8, y - 12), (x - 8, y - 12)],
                          mid)
            self.cv.rect(x, y - 31, x + 1, y - 14, ink)  # the coat's opening
            for k in range(4):
                self.cv.set(x + 2, y - 29 + 4 * k, paper)  # buttons
        # Head
        hx = x + facing
        self.cv.disc(hx, y - 37, 5, ink)
        self.cv.disc(hx, y - 37, 3.8, paper)
        self.cv.set(hx + 2 * facing, y - 38, ink)  # the eye
        self.cv.rect(hx + 4 * facing - (facing < 0), y - 37, hx + 5 * facing - (facing < 0) + 1,
                     y - 36, ink)  # the nose
        if native:
            self.cv.rect(hx - 5, y - 40, hx + 5, y - 39, ink)  # the headband
            self.cv.rect(hx - 5, y - 40, hx - 2, y - 32, ink)  # the hair
            self.cv.polygon([(hx - 2 * facing, y - 40), (hx - 4 * facing, y - 51),
                             (hx - 2 * facing, y - 50), (hx - facing, y - 40)], ink)  # feather
        else:
            self.cv.rect(hx - 8, y - 41, hx + 9, y - 39, ink)  # the hat's brim
            self.cv.rect(hx - 4, y - 46, hx + 5, y - 41, ink)
            self.cv.rect(hx - 4, y - 42, hx + 5, y - 41, paper)  # its band
        # Arms
        if reach:
            self.cv.polygon([(x + 3 * facing, y - 31), (x + 16 * facing, y - 27),
                             (x + 16 * facing, y - 24), (x + 3 * facing, y - 27)], ink)
            self.cv.disc(x + 17 * facing, y - 26, 2, ink)
        else:
            self.cv.polygon([(x + 5 * facing, y - 31), (x + 8 * facing, y - 18),
                             (x + 5 * facing, y - 18), (x + 3 * facing, y - 30)], ink)
        self.cv.polygon([(x - 5 * facing, y - 31), (x - 8 * facing, y - 18),
                         (x - 5 * facing, y - 18), (x - 3 * facing, y - 30)], ink)


def scene(n, canvas_class, shade):
    """The woodcut of event n (1-13)."""
    w = Woodcut(canvas_class, shade)
    cv = w.cv
    if n == 1:    # land sighted in the west: a ship and a wooded coast on the horizon
        w.sky(60)
        w.sea(60)
        cv.polygon([(0, 61), (20, 46), (50, 42), (90, 52), (120, 61)], w.ink)
        cv.polygon([(0, 61), (21, 48), (50, 44), (88, 53), (116, 61)], w.mid)
        for x in range(8, 100, 9):
            w.pine(x, 56 - int(8 * math.sin(x * 0.03)), 10)
        w.ship(136, 82)
        for k, (bx, by) in enumerate(((60, 24), (72, 30), (84, 22))):  # birds over the land
            cv.polygon([(bx - 4, by), (bx, by + 2), (bx + 4, by), (bx, by + 1)], w.ink)
    elif n == 2:  # the first colony: log houses within a stockade, trees behind
        w.sky(70)
        w.hills(74, 12)
        for x in (12, 170, 184):
            w.pine(x, 80, 26)
        w.ground(80)
        for k in range(4):
            w.cabin(18 + 42 * k, 86)
        for x in range(4, 188, 5):
            cv.polygon([(x, 90), (x + 3, 90), (x + 3, 104), (x, 104), (x + 1.5, 87)], w.ink)
    elif n == 3:  # first contact: a settler and a native meet and hold out their hands
        w.sky(66)
        w.sea(66)
        w.ship(40, 70, 0.5)
        w.ground(80)
        w.oak(168, 98, 48)
        w.pine(20, 100, 30)
        w.person(80, 104, 1, reach=True)
        w.person(116, 104, -1, native=True, reach=True)
    elif n == 4:  # a stepped temple
        w.sky(90)
        w.ground(90)
        for k in range(5):
            cv.rect(56 + 10 * k, 90 - 12 * (k + 1), 136 - 10 * k, 90 - 12 * k, w.mid if k % 2 else w.ink)
        cv.rect(90, 30, 102, 42, w.ink)  # the shrine
        cv.rect(94, 34, 98, 42, w.paper)
        for x in (20, 170):
            w.oak(x, 96, 40)
    elif n == 5:  # a city in the mountains
        w.sky(60)
        for k, x in enumerate((20, 80, 140)):
            cv.polygon([(x - 40, 96), (x + 40, 96), (x, 30 + 10 * k)], w.mid)
            cv.polygon([(x - 8, 42 + 10 * k), (x, 30 + 10 * k), (x + 8, 42 + 10 * k)], w.paper)
        for k in range(5):
            cv.rect(50 + 18 * k, 76, 64 + 18 * k, 96, w.ink)
            cv.rect(54 + 18 * k, 84, 60 + 18 * k, 96, w.paper)
        w.ground(96)
    elif n == 6:  # the great sea: waves to the horizon and a sun
        w.sky(40)
        w.sea(40)
        cv.disc(150, 30, 12, w.mid)
        w.ship(70, 80, 0.6)
    elif n == 7:  # a village: tepees round a fire, trees behind
        w.sky(70)
        w.hills(76, 10, 1.0)
        for x in (14, 178):
            w.pine(x, 84, 30)
        w.ground(84)
        for k, x in enumerate((34, 70, 122, 158)):
            w.tepee(x, 96 - 4 * (k % 2), 14, 32)
        cv.polygon([(90, 100), (102, 100), (96, 86)], w.ink)  # the fire
        cv.polygon([(93, 100), (99, 100), (96, 92)], w.paper)
        for k in range(4):
            cv.disc(97 + k * 2, 80 - 6 * k, 1.5 + k * 0.5, w.mid)
    elif n == 8:  # a spring among trees
        w.sky(80)
        w.ground(80)
        cv.disc(96, 90, 18, w.mid)
        for x in (30, 60, 132, 162):
            w.oak(x, 84, 40)
    elif n == 9:  # cargo for Europe: a ship with crates on the quay
        w.sky(70)
        w.sea(70)
        w.ship(120, 78)
        for k in range(3):
            cv.rect(12 + 16 * k, 62, 26 + 16 * k, 74, w.ink)
            cv.rect(14 + 16 * k, 64, 24 + 16 * k, 72, w.mid)
        cv.rect(0, 74, 70, 80, w.mid)
    elif n == 10:  # rivals met: two ships face each other
        w.sky(70)
        w.sea(70)
        w.ship(56, 78, 0.8)
        w.ship(140, 78, 0.8)
    elif n == 11:  # a town in flames: log houses under leaping flames and smoke
        w.sky(86)
        w.ground(86)
        for k in range(4):
            w.cabin(14 + 44 * k, 92)
            for j in range(4):
                x = 18 + 44 * k + 4 * j
                cv.polygon([(x, 66), (x + 3, 46 + 5 * (j % 2)), (x + 6, 66)], w.ink)
                cv.polygon([(x + 1, 66), (x + 3, 54 + 5 * (j % 2)), (x + 5, 66)], w.mid)
            w.plume(24 + 44 * k, 44)
    elif n == 12:  # a colony razed: charred walls and stumps of the stockade under smoke
        w.sky(80)
        w.ground(80)
        for k in range(5):
            x = 14 + 36 * k
            cv.rect(x, 66 + (k % 2) * 8, x + 12, 86, w.ink)
            cv.rect(x + 3, 70 + (k % 2) * 8, x + 9, 86, w.mid)
            cv.polygon([(x, 66 + (k % 2) * 8), (x + 6, 60 + (k % 2) * 8), (x + 12, 66 + (k % 2) * 8)],
                       w.ink)
        for x in range(4, 188, 9):
            cv.rect(x, 92 + (x * 7) % 5, x + 3, 104, w.ink)
        for k in range(0, 5, 2):
            w.plume(20 + 36 * k, 62 + (k % 2) * 8)
    else:         # a native raid: riders before a burning house
        w.sky(86)
        w.ground(86)
        w.cabin(140, 92)
        for j in range(3):
            cv.polygon([(144 + 5 * j, 66), (147 + 5 * j, 50), (150 + 5 * j, 66)], w.ink)
        for k in range(3):
            x = 28 + 34 * k
            w.horse(x, 100)
            w.person(x - 2, 92, 1, native=True, reach=k == 1)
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
# (ink, paper) in 8-bit RGB: every print is in the one sepia of the pack's woodcuts, the sea
# scenes (the landfall, the ships) as the rest.
PRINT_INK, PRINT_PAPER = (40, 24, 12), (236, 220, 184)


def print_palette(game_rgb):
    rgb = list(game_rgb)
    for k in range(PRINT_TONES):
        t = k / (PRINT_TONES - 1)
        rgb[PRINT_FIRST + k] = tuple(round(PRINT_INK[j] + (PRINT_PAPER[j] - PRINT_INK[j]) * t)
                                     for j in range(3))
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
                     rgb=print_palette(pack.rgb))
    pack.sprites("WOODFRAM", [frame(canvas_class, wood_picture)], hot=lambda k, cv: FRAME_AT)
    pack.sprites("NAMEPLAT", plate(canvas_class, shade))


if __name__ == "__main__":
    import tool_options

    raise SystemExit(tool_options.module(__file__, "make_assets.py"))
