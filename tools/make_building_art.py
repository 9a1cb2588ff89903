"""The colony's building pictures for keStu's asset pack (the BUILDING sheet): sprite b + 1 shows
building b of the BUILDING section of NAMES.TXT at the size of its class. A building's family
tells by its shape and by the sign over its door (the good it makes or the thing it stands
for), its level by its material: wood, then plaster and timber, brick and stone. Called by
tools/make_assets.py."""

# Width and height of the five building classes (the fourth number of a NAMES.TXT line).
CLASS_SIZES = [(23, 27), (44, 22), (53, 37), (73, 18), (75, 48)]
CLASSES = [3, 3, 3, 1, 1, 1, 4, 4, 4, 2, 2, 2, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
           0, 0, 2, 2, 0, 0, 0, 1, 1, 2, 2, 0, 0, 0]
# The places the colony screen draws without a building: sprites 43-46 the empty lots, 16, 47
# and 48 the warehouse family's place, 17 the stockade's place.
SPECIAL_CLASSES = {17: 3, 43: 2, 44: 1, 45: 0, 46: 4, 47: 1, 48: 1}

# Family of building b: (first building, kind, the icon of its sign or None).
FAMILIES = [
    (0, "stockade", None), (3, "house", 23 + 15), (6, "docks", 58), (9, "hall", 63),
    (12, "school", None), (15, "barn", 23 + 5), (17, "barn", 23 + 8), (18, "house", 23 + 13),
    (19, "press", None), (21, "house", 23 + 11), (24, "house", 23 + 10), (27, "house", 23 + 9),
    (30, "capitol", 63), (32, "house", 23 + 12), (35, "house", 55), (37, "church", 57),
    (39, "house", 23 + 14),
]


def family_of(b):
    best = FAMILIES[0]
    for f in FAMILIES:
        if f[0] <= b:
            best = f
    return best


def materials(level, shade):
    """(wall, wall shade, roof, roof shade) for levels 0-3."""
    return [
        (shade("wood", 9), shade("wood", 5), shade("wood", 4), shade("wood", 2)),
        (shade("parchment", 13), shade("parchment", 8), shade("earth", 5), shade("earth", 3)),
        (shade("earth", 7), shade("earth", 4), shade("grey", 5), shade("grey", 3)),
        (shade("grey", 11), shade("grey", 7), shade("sea", 5), shade("sea", 3)),
    ][min(3, level)]


def paste(cv, icon, x0, y0, transparent):
    for y in range(icon.h):
        for x in range(icon.w):
            c = icon.px[y * icon.w + x]
            if c != transparent:
                cv.set(x0 + x, y0 + y, c)


def house(cv, w, h, level, shade, roof_share=3):
    wall, wall_dark, roof, roof_dark = materials(level, shade)
    top = max(4, h // roof_share)
    cv.rect(1, top, w - 1, h, 0)
    cv.rect(2, top + 1, w - 2, h - 1, wall)
    cv.rect(w - 5, top + 1, w - 2, h - 1, wall_dark)
    if level == 2:  # brick courses
        for y in range(top + 3, h - 1, 3):
            cv.rect(2, y, w - 2, y + 1, wall_dark)
    cv.polygon([(-0.5, top + 0.5), (w / 2, 0), (w + 0.5, top + 0.5)], 0)
    cv.polygon([(1, top), (w / 2, 1.5), (w - 1, top)], roof)
    cv.polygon([(w / 2, 1.5), (w - 1, top), (w / 2, top)], roof_dark)
    door = max(2, w // 10)
    cv.rect(w // 2 - door, h - max(5, h // 4), w // 2 + door, h - 1, shade("wood", 2))
    return top


def sign(cv, icon, w, top, h, shade, transparent, x=None):
    """The family's sign: its icon on a plaque under the eaves (or beside the door when low)."""
    if icon is None:
        return
    room = h - top - 2
    x0 = (w - 16) // 2 if x is None else x
    y0 = top + 1 if room >= 17 else max(0, h - 17)
    cv.rect(x0 - 1, y0 - 1, x0 + 17, y0 + 17, shade("wood", 2))
    cv.rect(x0, y0, x0 + 16, y0 + 16, shade("parchment", 14))
    paste(cv, icon, x0, y0, transparent)


def building_sprite(n, canvas_class, shade, transparent, icon_sprite, symbol):
    sprite = n + 1
    if sprite in SPECIAL_CLASSES:
        k = SPECIAL_CLASSES[sprite]
    elif n < len(CLASSES):
        k = CLASSES[n]
    else:
        return symbol(n, 32, 24, 3)
    w, h = CLASS_SIZES[k]
    cv = canvas_class(w, h, transparent)
    if sprite in (43, 44, 45, 46):
        trees = max(2, w // 12)  # an empty lot: a few trees
        for i in range(trees):
            cx = 4 + i * (w - 8) / (trees - 1)
            cv.rect(int(cx), h - 4, int(cx) + 1, h - 1, shade("wood", 4))
            cv.disc(cx + 0.5, h - 7, 4, shade("forest", 8))
        return cv
    if sprite == 17:  # the stockade's place without a stockade: a staked-out line
        cv.rect(0, h - 3, w, h - 1, shade("earth", 8))
        for x in range(2, w - 2, 10):
            cv.rect(x, h - 8, x + 1, h - 1, shade("wood", 5))
            cv.rect(x + 1, h - 8, x + 3, h - 7, 12)
        return cv
    if sprite in (47, 48):  # the stable alone, the warehouse and the stable together
        top = house(cv, w, h, 0, shade, 2)
        sign(cv, icon_sprite(23 + 8 - 1), w, top, h, shade, transparent, w - 19)
        if sprite == 48:
            sign(cv, icon_sprite(23 + 5 - 1), w, top, h, shade, transparent, 3)
        return cv
    first, kind, icon_number = family_of(n)
    level = n - first
    icon = icon_sprite(icon_number - 1) if icon_number else None
    if kind == "stockade":  # a palisade, then walls of stone with towers
        if level == 0:
            for x in range(1, w - 1, 3):
                cv.polygon([(x, h), (x, 4), (x + 1, 1), (x + 2, 4), (x + 2, h)], shade("wood", 5))
                cv.rect(x + 1, 4, x + 2, h, shade("wood", 9))
        else:
            wall = shade("grey", 8 + 2 * level)
            cv.rect(0, 5, w, h, shade("grey", 3))
            cv.rect(1, 6, w - 1, h, wall)
            for x in range(1, w - 1, 5):
                cv.rect(x, 3, x + 3, 6, wall)
            for x in (0, w // 2 - 5, w - 10):
                cv.rect(x, 0, x + 10, h, shade("grey", 3))
                cv.rect(x + 1, 1, x + 9, h, shade("grey", 6 + 2 * level))
                cv.rect(x + 4, h - 6, x + 6, h, 0)
        return cv
    if kind == "docks":  # a pier over water, with a hull on the slip at the higher levels
        cv.rect(0, h - 14, w, h, shade("sea", 8))
        for y in range(h - 12, h, 4):
            cv.rect(3, y, w - 3, y + 1, shade("sea", 11))
        cv.rect(0, h - 18, w, h - 14, shade("wood", 6))
        for x in range(2, w, 8):
            cv.rect(x, h - 14, x + 2, h - 4, shade("wood", 3))
        top = house(cv, w // 2, h - 18, level, shade)
        sign(cv, icon, w // 2, top, h - 18, shade, transparent)
        if level >= 1:
            hx = w // 2 + 4
            cv.polygon([(hx, h - 30), (w - 2, h - 30), (w - 6, h - 19), (hx + 4, h - 19)],
                       shade("wood", 4))
            for k in range(level):
                cv.rect(hx + 8 + 10 * k, h - 44, hx + 9 + 10 * k, h - 30, shade("wood", 3))
        return cv
    if kind == "church":
        tower = w // 3
        top = house(cv, w - tower, h, level + 1, shade)
        tw = tower - 2
        tx = w - tower
        cv.rect(tx, 10, tx + tw, h, 0)
        cv.rect(tx + 1, 11, tx + tw - 1, h - 1, materials(level + 1, shade)[0])
        cv.polygon([(tx - 0.5, 11), (tx + tw / 2, 4), (tx + tw + 0.5, 11)], 0)
        cv.rect(tx + tw // 2, 0, tx + tw // 2 + 1, 5, 14)
        cv.rect(tx + tw // 2 - 1, 1, tx + tw // 2 + 2, 2, 14)
        sign(cv, icon, w - tower, top, h, shade, transparent)
        return cv
    if kind == "capitol":  # columns under a dome
        cv.rect(2, h // 2, w - 2, h, shade("grey", 13))
        for x in range(4, w - 4, 6):
            cv.rect(x, h // 2 + 2, x + 2, h - 1, shade("grey", 9))
        cv.rect(0, h // 2 - 3, w, h // 2, shade("grey", 6))
        cv.disc(w / 2, h / 2 - 3, w / 5, shade("grey", 11))
        cv.rect(w // 2, 0, w // 2 + 1, h // 2 - w // 5 - 2, 0)
        if level == 1:
            cv.rect(w // 2 - 1, 1, w // 2 + 5, 4, 9)
        return cv
    if kind == "school":  # a hall whose columns and bell tower grow with its level
        top = house(cv, w, h, level + 1, shade, 2)
        for x in range(4, w - 4, 9 - 2 * level):
            cv.rect(x, top + 2, x + 1, h - 1, shade("grey", 14))
        cv.rect(w // 2 - 6, top + 2, w // 2 + 6, top + 8, 15)  # an open book
        cv.rect(w // 2, top + 2, w // 2 + 1, top + 8, 0)
        return cv
    if kind == "press":
        top = house(cv, w, h, level + 1, shade)
        cv.rect(4, top + 2, w - 4, top + 10, 15)  # a printed sheet
        for y in range(top + 3, top + 10, 2):
            cv.rect(5, y, w - 5, y + 1, shade("grey", 4))
        return cv
    if kind == "hall":
        top = house(cv, w, h, level + 1, shade)
        cv.rect(w // 2 - 3, 0, w // 2 + 3, 4, 0)  # the belfry
        sign(cv, icon, w, top, h, shade, transparent)
        return cv
    if kind == "barn":
        top = house(cv, w, h, 0 if level == 0 else 1, shade, 2)
        cv.rect(w // 2 - 5, h - 9, w // 2 + 5, h - 1, shade("wood", 3))  # a wide door
        cv.polygon([(w // 2 - 5, h - 9), (w // 2 + 5, h - 1), (w // 2 + 4, h - 1),
                    (w // 2 - 5, h - 8)], shade("wood", 8))
        sign(cv, icon, w, top, h, shade, transparent, 3)
        return cv
    top = house(cv, w, h, level, shade)
    sign(cv, icon, w, top, h, shade, transparent, 2 if w > 30 else None)
    return cv


if __name__ == "__main__":
    import tool_options

    raise SystemExit(tool_options.module(__file__, "make_assets.py"))
