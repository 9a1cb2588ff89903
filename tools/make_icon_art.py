"""The map's and the screens' marks of the ICONS sheet for keStu's asset pack: the colonies by
their fortification (sprites 1-4), the native settlements by the tribe's level (11-14) and the
capital's standard (18), the map cursor's frames (19-22), the red cross laid over a boycotted,
damaged or crossed-out thing (56), the colony screen's tabs (68-70), the natives' claim on a colony
tile (109) and a closed hold (123). Each is drawn at the size the game draws it in: the map's
pictures fill a 16-pixel tile, the cursor frame its zoom's tile, the tabs a third of the tab
strip, the closed hold a ship's hold. Like the other icons they keep below colour 152. Called by
tools/make_assets.py."""

COLONY_PICTURES = {1: "stockade", 2: "fort", 3: "fortress", 4: "open"}
VILLAGE_PICTURES = {11: 0, 12: 1, 13: 2, 14: 3}
CURSOR_FRAMES = {19: 16, 20: 8, 21: 4, 22: 2}  # sprite 19 + zoom frames a tile of 16 >> zoom
TAB_SIZE = (16, 13)  # three tabs and two gaps of 2 in the 45-pixel strip
TAB_PICTURES = {68: "summary", 69: "units", 70: "production"}
CROSS_MARK_SIZE = 10  # fits the market's goods cell above its prices
CLAIM_SIZE = (8, 16)  # at (8, 4) of a 24-pixel colony tile cell: about its middle
HOLD_SIZE = (10, 12)  # a ship's hold in the Europe screen


def colony(kind, Canvas, shade, T):
    """A colony on its tile: houses behind (the population number stands on the dark wall in
    the middle, at 7, 7) and the defences in front: none, a palisade of stakes, a fort's
    timber-and-earth wall with corner bastions or a fortress's stone wall with towers."""
    cv = Canvas(16, 16, T)
    # Back houses: a whitewashed cottage on the left, a timber one on the right.
    cv.polygon([(0, 8), (3.5, 4.5), (7, 8)], 4)
    cv.rect(1, 8, 6, 13, shade("parchment", 13))
    cv.rect(3, 10, 4, 13, shade("wood", 3))
    cv.polygon([(9, 6), (12.5, 2.5), (16, 6)], 6)
    cv.rect(10, 6, 15, 12, shade("sand", 10))
    cv.rect(12, 8, 13, 10, shade("wood", 2))
    # The meeting house in the middle, dark wood under a red gable.
    cv.polygon([(4.5, 7), (9.5, 2.5), (14.5, 7)], 0)
    cv.polygon([(5.5, 7), (9.5, 3.5), (13.5, 7)], 12)
    cv.rect(6, 7, 14, 16, shade("wood", 3))
    cv.rect(6, 7, 14, 8, shade("wood", 1))
    cv.rect(9, 14, 11, 16, shade("wood", 0))
    if kind == "stockade":
        for x in range(16):
            top = 11 if x % 2 == 0 else 12
            cv.rect(x, top, x + 1, 16, shade("wood", 8 if x % 2 == 0 else 5))
            cv.set(x, top, shade("wood", 11))
        cv.rect(0, 14, 16, 15, shade("wood", 3))  # the rail
        cv.rect(9, 12, 11, 16, shade("wood", 1))  # the gate
    elif kind == "fort":
        cv.rect(0, 12, 16, 16, shade("earth", 6))
        cv.rect(0, 12, 16, 13, shade("earth", 10))
        for x in range(1, 16, 3):
            cv.rect(x, 13, x + 1, 16, shade("earth", 4))
        for x0 in (0, 12):  # the bastions
            cv.rect(x0, 9, x0 + 4, 16, shade("wood", 6))
            cv.frame(x0, 9, x0 + 4, 16, shade("wood", 2))
            cv.rect(x0 + 1, 11, x0 + 3, 12, 0)  # a loophole
        cv.rect(7, 12, 10, 16, shade("wood", 1))  # the gate
    elif kind == "fortress":
        cv.rect(0, 10, 16, 16, shade("grey", 10))
        for y in (12, 14):
            cv.rect(0, y, 16, y + 1, shade("grey", 6))
        for y, off in ((10, 0), (12, 2), (14, 0)):
            for x in range(off + 3, 16, 4):
                cv.rect(x, y, x + 1, y + 2, shade("grey", 6))
        for x in range(0, 16, 2):  # the battlements
            cv.rect(x, 9, x + 1, 10, shade("grey", 12))
        for x0 in (0, 12):  # the towers
            cv.rect(x0, 6, x0 + 4, 16, shade("grey", 12))
            cv.rect(x0 + 3 if x0 == 0 else x0, 6, x0 + 4 if x0 == 0 else x0 + 1, 16,
                    shade("grey", 7))
            for x in (x0, x0 + 2):
                cv.rect(x, 5, x + 1, 6, shade("grey", 12))
            cv.rect(x0 + 1, 8, x0 + 3, 10, 0)
        cv.polygon([(7, 16), (7, 12), (8.5, 10.5), (10, 12), (10, 16)], shade("wood", 1))
    return cv


def tepee(cv, shade, apex_x, apex_y, base_y, half, door=True):
    """A painted hide tent: its poles crossing over the smoke hole, a dark door flap."""
    hide, seam = shade("parchment", 10), shade("earth", 4)
    rows = base_y - apex_y
    for k in range(rows + 1):
        y = apex_y + k
        r = half * k / rows
        x0, x1 = int(round(apex_x - r)), int(round(apex_x + r))
        cv.rect(x0, y, x1 + 1, y + 1, hide)
        cv.set(x0, y, seam)
        cv.set(x1, y, seam)
    ax = int(round(apex_x))
    cv.set(ax - 1, apex_y - 1, shade("wood", 3))  # the poles over the smoke hole
    cv.set(ax + 1, apex_y - 1, shade("wood", 3))
    cv.set(ax, apex_y, shade("wood", 3))
    for k in range(3 if door else 0):  # the door flap
        cv.rect(ax - k // 2, base_y - 2 + k, ax + 1 + (k + 1) // 2, base_y - 1 + k, 0)


def village(level, Canvas, shade, T):
    """A settlement by the tribe's level: 0 a camp of painted tepees, 1 bark longhouses among
    the maize, 2 a terraced adobe town with ladders, 3 a stepped stone temple. The tribe's own
    colour is painted on levels 0 and 1 by the map (at 3,4, 12,4 and 9,6; at 4,9 and 9,11)."""
    cv = Canvas(16, 16, T)
    if level == 0:
        tepee(cv, shade, 3, 1, 11, 3, door=False)
        tepee(cv, shade, 12, 1, 11, 3, door=False)
        tepee(cv, shade, 8, 4, 15, 5)
        for x, y in ((3, 5), (12, 5), (8, 7), (9, 7), (10, 7)):  # painted bands below the
            cv.set(x, y, shade("earth", 3))  # tribe's marks
    elif level == 1:
        for x0, y0, w in ((0, 5, 9), (6, 8, 10)):
            bark, dark = shade("earth", 8), shade("earth", 3)
            cv.rect(x0 + 1, y0, x0 + w - 1, y0 + 1, dark)
            cv.rect(x0, y0 + 1, x0 + w, y0 + 8 if y0 == 8 else y0 + 7, dark)
            cv.rect(x0 + 1, y0 + 1, x0 + w - 1, y0 + 2, bark)
            cv.rect(x0 + 1, y0 + 2, x0 + w - 1, (y0 + 8 if y0 == 8 else y0 + 7) - 1,
                    shade("earth", 6))
            for x in range(x0 + 2, x0 + w - 1, 2):  # the bark strips
                cv.rect(x, y0 + 2, x + 1, (y0 + 8 if y0 == 8 else y0 + 7) - 1, bark)
        cv.rect(11, 13, 13, 16, 0)  # the door of the near house
        for x in (1, 3):  # maize by the far house
            cv.rect(x, 12, x + 1, 16, shade("grass", 8))
            cv.set(x, 11, shade("sand", 13))
    elif level == 2:
        adobe, light, dark = shade("earth", 10), shade("earth", 13), shade("earth", 5)
        for x0, y0, x1 in ((0, 11, 16), (2, 7, 13), (5, 3, 11)):
            cv.rect(x0, y0, x1, 16, adobe)
            cv.rect(x0, y0, x1, y0 + 1, light)
            cv.rect(x1 - 1, y0, x1, 16, dark)
        for x, y in ((2, 13), (7, 13), (12, 13), (4, 9), (9, 9), (7, 5)):  # doorways
            cv.rect(x, y, x + 2, y + 2, 0)
        for y in range(7, 12):  # a ladder up the lower terrace
            cv.set(14, y, shade("wood", 4))
            if y % 2 == 0:
                cv.set(15, y, shade("wood", 4))
        cv.rect(15, 7, 16, 12, shade("wood", 4))
    else:
        stone, light, dark = shade("sand", 10), shade("sand", 13), shade("sand", 5)
        for k, (x0, x1) in enumerate(((0, 16), (2, 14), (4, 12))):
            y0 = 12 - 3 * k
            cv.rect(x0, y0, x1, y0 + 3, stone)
            cv.rect(x0, y0, x1, y0 + 1, light)
            cv.rect(x1 - 1, y0, x1, y0 + 3, dark)
        cv.rect(6, 6, 10, 16, shade("sand", 7))  # the stair
        for y in range(7, 16, 2):
            cv.rect(6, y, 10, y + 1, shade("sand", 12))
        cv.rect(5, 2, 11, 6, shade("grey", 11))  # the shrine on top
        cv.rect(5, 1, 11, 2, 4)
        cv.rect(7, 3, 9, 6, 0)
    return cv


def capital_mark(Canvas, shade, T):
    """The chief's standard that a capital shows over its settlement: a pole with a sun disc
    and feathers by the settlement's right side, clear of the map's threat gauge."""
    cv = Canvas(16, 16, T)
    cv.rect(14, 3, 15, 16, shade("wood", 3))
    cv.disc(14.5, 2.5, 2.5, 0)
    cv.disc(14.5, 2.5, 1.7, 14)
    for y, c in ((6, 15), (8, 4), (10, 15)):
        cv.rect(12, y, 14, y + 1, c)
        cv.set(11, y + 1, c)
    return cv


def cursor_frame(size, Canvas, T):
    """The map cursor's frame around a tile of the zoom's size: white, lined black inside so
    it shows on snow as on the sea."""
    cv = Canvas(size, size, T)
    if size <= 2:
        return Canvas(size, size, 15)
    cv.frame(0, 0, size, size, 15)
    if size >= 8:
        cv.frame(1, 1, size - 1, size - 1, 0)
    return cv


def cross_mark(Canvas, T):
    """A red cross, each arm shaded dark on one side: laid over an icon it marks the thing
    boycotted, damaged or used up; the icon shows through between its arms."""
    n = CROSS_MARK_SIZE
    cv = Canvas(n, n, T)
    for y in range(n):
        for x in range(n):
            if x - y == 1 or x + y == n - 2:
                cv.set(x, y, 4)
    for y in range(n):
        for x in range(n):
            if x == y or x + y == n - 1:
                cv.set(x, y, 12)
    return cv


def tab(kind, Canvas, shade, T):
    """A tab of the colony screen's info panel, a wooden button with the page's sign: the
    summary a list of goods rows, the units a colonist, the production a hammer."""
    w, h = TAB_SIZE
    cv = Canvas(w, h, shade("wood", 8))
    cv.rect(0, 0, w, 1, shade("wood", 12))
    cv.rect(0, 0, 1, h, shade("wood", 12))
    cv.rect(0, h - 1, w, h, shade("wood", 3))
    cv.rect(w - 1, 0, w, h, shade("wood", 3))
    if kind == "summary":
        cv.rect(4, 2, 12, 11, shade("parchment", 14))
        cv.frame(4, 2, 12, 11, shade("parchment", 5))
        for y, c in ((4, shade("sand", 10)), (6, shade("earth", 8)), (8, shade("sea", 9))):
            cv.rect(5, y, 7, y + 1, c)
            cv.rect(8, y, 11, y + 1, shade("grey", 6))
    elif kind == "units":
        skin = shade("sand", 12)
        cv.polygon([(5, 6), (10, 6), (11, 11), (4, 11)], 1)
        cv.rect(5, 11, 7, 12, shade("grey", 3))
        cv.rect(8, 11, 10, 12, shade("grey", 3))
        cv.disc(7.5, 4, 2.2, skin)
        cv.rect(5, 1, 10, 2, 0)
        cv.rect(12, 2, 13, 12, shade("grey", 5))  # a musket
    else:
        cv.polygon([(3, 11), (9, 5), (10.5, 6.5), (4.5, 12)], shade("wood", 3))  # the haft
        cv.polygon([(7, 4), (10, 1), (14, 5), (11, 8)], shade("grey", 5))  # the head
        cv.polygon([(8, 4), (10, 2), (13, 5), (11, 7)], shade("grey", 11))
    return cv


def claim_mark(Canvas, shade, T):
    """The natives' claim on a colony tile: a carved and painted post, the bird spreading its
    wings on top of two faces."""
    w, h = CLAIM_SIZE
    cv = Canvas(w, h, T)
    cv.rect(1, 4, 7, h, shade("wood", 3))
    cv.polygon([(0, 4), (2, 2), (6, 2), (8, 4), (8, 6), (4, 4), (0, 6)], 4)  # the wings
    cv.rect(3, 0, 5, 3, 4)
    cv.set(5, 1, 14)  # the beak
    cv.set(3, 1, 0)
    for y0, paint in ((6, shade("wood", 9)), (11, shade("sea", 9))):  # two faces
        cv.rect(2, y0, 6, y0 + 4, paint)
        cv.set(2, y0 + 1, 0)
        cv.set(5, y0 + 1, 0)
        cv.rect(3, y0 + 3, 5, y0 + 4, 15)
    return cv


def closed_hold(Canvas, shade, T):
    """A hold that the ship has not: its hatch boarded over and barred."""
    w, h = HOLD_SIZE
    cv = Canvas(w, h, shade("wood", 2))
    for x in range(1, w - 1):
        cv.rect(x, 1, x + 1, h - 1, shade("wood", 7 if x % 3 else 5))
    for y in (3, h - 4):
        cv.rect(0, y, w, y + 1, shade("grey", 4))
        cv.set(1, y, shade("grey", 10))
        cv.set(w - 2, y, shade("grey", 10))
    cv.polygon([(1, h - 2), (w - 3, 1), (w - 1, 2), (3, h - 1)], shade("wood", 11))  # a brace
    return cv


def icon_picture(number, Canvas, shade, T):
    """The picture of icon sprite number (counted from 1), or None when it is not one of
    these."""
    if number in COLONY_PICTURES:
        return colony(COLONY_PICTURES[number], Canvas, shade, T)
    if number in VILLAGE_PICTURES:
        return village(VILLAGE_PICTURES[number], Canvas, shade, T)
    if number == 18:
        return capital_mark(Canvas, shade, T)
    if number in CURSOR_FRAMES:
        return cursor_frame(CURSOR_FRAMES[number], Canvas, T)
    if number == 56:
        return cross_mark(Canvas, T)
    if number in TAB_PICTURES:
        return tab(TAB_PICTURES[number], Canvas, shade, T)
    if number == 109:
        return claim_mark(Canvas, shade, T)
    if number == 123:
        return closed_hold(Canvas, shade, T)
    return None


if __name__ == "__main__":
    import tool_options

    raise SystemExit(tool_options.module(__file__, "make_assets.py"))
