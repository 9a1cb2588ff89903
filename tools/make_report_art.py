"""Report backgrounds of keStu's asset pack that carry more than parchment.

REPORT2, the church affairs report: the game draws on it only the title and one row of crosses
(icon 57) at y 25, as many as the nation's crosses gathered, spaced for as many as the next
recruit needs. The picture says what the row means and shows it: a caption under the row, and a
scene of a church in the colonies with a ship bringing the faithful from Europe. The row's band
(y 20-44) and the OK button's corner stay plain parchment.

Called by tools/make_assets.py."""

import math

CHURCH_CAPTION = ("Each cross is a work of faith in our colonies. When the row is full,",
                  "a colonist who seeks freedom of faith sails to us from Europe.")
CAPTION_Y = 48
SCENE = (24, 70, 296, 178)  # the framed scene: left, top, right, bottom


def church_scene(cv, shade, noise):
    x0, y0, x1, y1 = SCENE
    horizon = y0 + 62
    for y in range(y0, y1):
        for x in range(x0, x1):
            if y < horizon:
                c = shade("sea", 14 - (horizon - y) * 4 // (horizon - y0))
            elif x > 200 and y < horizon + 30 - (x - 200) // 8:
                c = shade("sea", 8 + ((x + 3 * y) % 11 == 0))  # the bay
            else:
                c = shade("grass", 7 + noise(x, y, 61) * 2 + (y - horizon) * 3 // (y1 - horizon))
            cv.set(x, y, c)
    # Hills behind.
    for x in range(x0, 200):
        top = horizon - 6 - int(5 * math.sin(x * 0.05))
        for y in range(top, horizon):
            cv.set(x, y, shade("forest", 6))
    # The church: a white nave under a dark roof, a steeple with a bell and the cross.
    cv.rect(70, 112, 150, 150, shade("parchment", 15))
    cv.polygon([(64, 113), (110, 92), (156, 113)], shade("wood", 3))
    cv.rect(76, 118, 82, 130, shade("sea", 6))  # windows
    cv.rect(138, 118, 144, 130, shade("sea", 6))
    cv.rect(104, 132, 116, 150, shade("wood", 2))  # the door
    cv.disc(110, 132, 6, shade("wood", 2))
    cv.rect(98, 92, 122, 112, shade("parchment", 14))  # the steeple
    cv.rect(119, 92, 122, 112, shade("parchment", 10))
    cv.rect(103, 96, 117, 107, shade("wood", 2))  # the belfry
    cv.polygon([(105, 107), (110, 99), (115, 107)], shade("gold", 11))  # the bell
    cv.polygon([(95, 93), (110, 80), (125, 93)], shade("wood", 3))
    cv.rect(109, 72, 111, 81, shade("gold", 13))  # the cross on the spire
    cv.rect(106, 74, 114, 76, shade("gold", 13))
    # The path to the door and the faithful on it.
    cv.polygon([(104, 150), (116, 150), (140, 178), (90, 178)], shade("sand", 11))
    for k, (px, py, coat) in enumerate(((96, 160, ("grey", 2)), (118, 164, ("sea", 5)),
                                        (106, 170, ("earth", 6)), (128, 172, ("red", 5)))):
        cv.rect(px - 2, py - 3, px + 3, py + 5, shade(*coat))
        cv.disc(px + 0.5, py - 5, 2.2, shade("sand", 12))
        cv.rect(px - 2, py - 8, px + 3, py - 6, 0 if k % 2 == 0 else shade("wood", 3))
    # A ship in the bay, sails full, bringing more.
    sx, sy = 250, horizon + 10
    cv.polygon([(sx - 18, sy), (sx + 18, sy), (sx + 12, sy + 7), (sx - 12, sy + 7)],
               shade("wood", 3))
    for mx in (sx - 8, sx + 8):
        cv.rect(mx, sy - 26, mx + 1, sy, shade("wood", 2))
        cv.polygon([(mx - 7, sy - 24), (mx + 8, sy - 24), (mx + 7, sy - 6), (mx - 6, sy - 6)],
                   shade("parchment", 15))
    cv.rect(sx - 8, sy - 30, sx - 3, sy - 27, 12)  # a pennant
    cv.frame(x0 - 1, y0 - 1, x1 + 1, y1 + 1, shade("wood", 3))
    cv.frame(x0 - 2, y0 - 2, x1 + 2, y1 + 2, shade("gold", 10))


def church_report_picture(base, shade, noise, font, ink):
    """base: the parchment background (a Canvas), drawn on in place and returned."""
    church_scene(base, shade, noise)
    if font is not None:
        for k, line in enumerate(CHURCH_CAPTION):
            font.draw_centred(base, line, 0, 320, CAPTION_Y + k * (font.height + 2), ink)
    return base


if __name__ == "__main__":
    import tool_options

    raise SystemExit(tool_options.module(__file__, "make_assets.py"))
