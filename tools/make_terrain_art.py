"""The map's terrain art for keStu's asset pack: the sixteen-pixel base tiles of the TERRAIN sheet
and the overlays of the PHYS0 sheet that the map and the encyclopaedia's terrain page draw over
them. Called by tools/make_assets.py.

PHYS0 sprites, numbered as the game counts them: 1-16 major and 17-32 minor rivers (1 or 17 plus
the mask of the sides the river leaves by: north 8, south 4, west 2, east 1), 33-48 mountains,
49-64 hills and 65-80 forests (plus the mask of the sides where the same cover goes on), 81 a
lone road, 82-89 a road toward direction 0-7 (north, then clockwise), 90 + r the special
resource r, 104 a rumour, 105-108 the ragged edge toward a neighbour to the north, east, south
or west, 109 + 4 i + q quarter q of a coast of shape i, 141-144 and 145-148 a major and a minor
river's mouth toward the north, east, south or west, 149 unexplored land, 150 ploughed furrows
and 151-154 a coast across a whole tile's corner.

Overlays leave their background transparent, so the base tile shows through.

The colony screen shows the map around a colony enlarged, with the game's ordered dither: it
moves a colour from 16 to 47 by up to eight places within one ramp of 32 colours, which is the
pack's grey ramp and its grass ramp together, and a colour from 48 to 135 by up to two places
within a ramp of 16 or 8; colours from 136 on stay. So the map's art takes only the upper eight
steps of the grass ramp (dithered, they stay green), no greys from the grey ramp (a dark grey
would turn mid grey, a light one green), but rock and snow, and the unexplored land is rock:
the land view shows it as dark as the map does."""

import math

NORTH, SOUTH, WEST, EAST = 8, 4, 2, 1

# Base tiles by tile number: 0-7 the open land types, 8 the scrub ground under the desert's
# scrub forest, 9 arctic, 10 ocean, 11 the sea lane. (ramp, texture, mean level)
TERRAIN_TILES = [
    ("snow", "moss", 6), ("sand", "dune", 8), ("grass", "speck", 9), ("gold", "grass", 7),
    ("grass", "grass", 10), ("earth", "dune", 9), ("marsh", "reed", 8), ("forest", "reed", 6),
    ("sand", "scrub", 7), ("snow", "ice", 12), ("sea", "wave", 6), ("sea", "lane", 9),
]


def terrain_tile(i, canvas_class, shade, noise):
    ramp, texture, level = TERRAIN_TILES[i]
    cv = canvas_class(16, 16)
    for y in range(16):
        for x in range(16):
            n = noise(x, y, i + 11)
            v = level + n * 3 - 1
            c = None
            if texture == "dune":
                v = level + math.sin((x + y * 0.5) * 0.8) * 3 + n
            elif texture == "grass" and n > 0.8:
                v = level + 4
            elif texture == "reed" and (x + 3 * y) % 7 == 0:
                v = 3
            elif texture == "moss" and n > 0.78:
                c = shade("forest", 7)
            elif texture == "scrub":
                v = level + math.sin((x + y * 0.5) * 0.8) * 2 + n
                if n > 0.86:
                    c = shade("forest", 5)
            elif texture == "ice":
                v = level + n * 2 + (1 if (x - y) % 6 == 0 else 0)
            elif texture == "wave":
                v = level + math.sin(x * 0.8 + y * 1.3) * 2
            elif texture == "lane":
                v = level + math.sin(x * 0.8 + y * 1.3) * 2 + (2 if (x + 2 * y) % 8 == 0 else 0)
            cv.set(x, y, c if c is not None else shade(ramp, v))
    return cv


class Overlay:
    def __init__(self, canvas_class, shade, transparent):
        self.cv = canvas_class(16, 16, transparent)
        self.shade = shade


def river(mask, major, canvas_class, shade, transparent):
    o = Overlay(canvas_class, shade, transparent)
    cv = o.cv
    half = 2 if major else 1
    bank, water = shade("sea", 3), shade("sea", 10 if major else 12)
    ends = {NORTH: (8, 0), SOUTH: (8, 16), WEST: (0, 8), EAST: (16, 8)}
    for pass_colour, extra in ((bank, 1), (water, 0)):
        cv.disc(8, 8, half + extra + 0.5, pass_colour)
        for side, (ex, ey) in ends.items():
            if not mask & side:
                continue
            if ex == 8:
                cv.rect(8 - half - extra, min(8, ey), 8 + half + extra, max(8, ey), pass_colour)
            else:
                cv.rect(min(8, ex), 8 - half - extra, max(8, ex), 8 + half + extra, pass_colour)
    return cv


def joined_positions(mask, spots):
    """The cover's places: the centre ones always, the side ones where the cover goes on."""
    out = []
    for x, y, side in spots:
        if side == 0 or mask & side:
            out.append((x, y))
    return out


def mountains(mask, canvas_class, shade, transparent):
    cv = canvas_class(16, 16, transparent)
    spots = [(8, 12, 0), (8, 5, NORTH), (8, 16, SOUTH), (3, 10, WEST), (13, 10, EAST)]
    for x, y in sorted(joined_positions(mask, spots), key=lambda p: p[1]):
        big = (x, y) == (8, 12)
        w, h = (7, 11) if big else (4, 6)
        cv.polygon([(x - w - 0.5, y + 0.5), (x, y - h), (x + w + 0.5, y + 0.5)], shade("rock", 2))
        cv.polygon([(x - w + 1, y), (x, y - h + 1.5), (x + w - 1, y)], shade("rock", 7))
        cv.polygon([(x, y - h + 1.5), (x + w - 1, y), (x + 1, y)], shade("rock", 4))  # the shade
        cap = h * 0.4
        cv.polygon([(x - cap * w / h, y - h + cap + 1), (x, y - h + 1.5),
                    (x + cap * w / h, y - h + cap + 1)], shade("snow", 15))
    return cv


def hills(mask, canvas_class, shade, transparent):
    cv = canvas_class(16, 16, transparent)
    spots = [(8, 13, 0), (8, 6, NORTH), (8, 16, SOUTH), (2, 12, WEST), (14, 12, EAST)]
    for x, y in sorted(joined_positions(mask, spots), key=lambda p: p[1]):
        big = (x, y) == (8, 13)
        r = 6 if big else 4
        for yy in range(int(y - r), int(y) + 1):
            for xx in range(int(x - r - 1), int(x + r + 2)):
                d = ((xx + 0.5 - x) / (r + 1)) ** 2 + ((yy + 0.5 - y) / r) ** 2
                if d <= 1.0:
                    edge = d > 0.84
                    lit = xx < x
                    c = shade("earth", 3) if edge else shade("forest", 10 if lit else 6)
                    cv.set(xx, yy, c)
    return cv


def forest(mask, canvas_class, shade, transparent):
    cv = canvas_class(16, 16, transparent)
    spots = [(5, 9, 0), (11, 10, 0), (8, 14, 0), (8, 3, NORTH), (4, 16, SOUTH), (12, 16, SOUTH),
             (1, 7, WEST), (1, 14, WEST), (15, 5, EAST), (15, 13, EAST)]
    for x, y in sorted(joined_positions(mask, spots), key=lambda p: p[1]):
        cv.rect(x, y - 1, x + 1, y + 1, shade("wood", 3))  # the trunk
        cv.polygon([(x - 3.5, y - 1), (x + 0.5, y - 8), (x + 4.5, y - 1)], shade("forest", 1))
        cv.polygon([(x - 2.5, y - 2), (x + 0.5, y - 7), (x + 3.5, y - 2)], shade("forest", 7))
        cv.polygon([(x + 0.5, y - 7), (x + 3.5, y - 2), (x + 1, y - 2)], shade("forest", 4))
    return cv


DIRECTIONS = [(0, -1), (1, -1), (1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1)]


def road(direction, canvas_class, shade, transparent):
    cv = canvas_class(16, 16, transparent)
    dirt, edge = shade("earth", 10), shade("earth", 4)
    if direction < 0:  # a lone road: a patch of beaten earth
        cv.disc(8, 8, 3.5, edge)
        cv.disc(8, 8, 2.5, dirt)
        return cv
    dx, dy = DIRECTIONS[direction]
    for colour, width in ((edge, 1.6), (dirt, 0.9)):
        for k in range(0, 91):
            t = k / 90 * 8.5
            px, py = 8 + dx * t, 8 + dy * t
            cv.disc(px, py, width, colour)
    return cv


def resource(r, canvas_class, shade, transparent, goods_picture, fish_picture):
    """Special resource r as a small picture: a good it yields more of, or its own sign."""
    goods = {2: 0, 3: 3, 4: 2, 5: 1, 6: 6, 8: 4, 9: 4, 12: 7, 13: 6}
    cv = canvas_class(16, 16, transparent)
    if r in goods or r == 7:
        full = goods_picture(goods[r]) if r != 7 else fish_picture()
        for y in range(12):  # three quarters of the good's size, with a dark ring behind
            for x in range(12):
                c = full.px[(y * 4 // 3) * 16 + x * 4 // 3]
                if c != transparent:
                    cv.set(x + 2, y + 2, c)
        if r == 9:  # game: antlers above the pelt
            for x0 in (4, 11):
                cv.rect(x0, 0, x0 + 1, 4, shade("wood", 9))
                cv.rect(x0 - 1, 1, x0 + 2, 2, shade("wood", 9))
        return cv
    if r == 0:  # a spent mine: a dark adit in a heap of grey spoil
        cv.polygon([(1, 15), (5, 6), (11, 6), (15, 15)], shade("grey", 6))
        cv.rect(6, 9, 10, 15, 0)
        cv.rect(5, 8, 11, 9, shade("wood", 5))
        cv.rect(5, 8, 6, 15, shade("wood", 5))
        cv.rect(10, 8, 11, 15, shade("wood", 5))
    elif r == 1:  # an oasis: a palm over a pool
        cv.disc(8, 13, 3.5, shade("sea", 10))
        cv.rect(7, 4, 9, 12, shade("wood", 6))
        for dx in (-5, -2, 2, 5):
            cv.polygon([(8, 4), (8 + dx, 6 + abs(dx) // 2), (8 + dx * 0.6, 3)], shade("grass", 8))
    else:  # tall timber (10, 11): a tall broad tree
        cv.rect(7, 10, 9, 16, shade("wood", 4))
        cv.disc(8, 6, 5.5, shade("forest", 2))
        cv.disc(7, 5, 4, shade("forest", 8))
        cv.disc(10, 8, 2.5, shade("forest", 5))
    return cv


def rumour(canvas_class, shade, transparent):
    """Ruins of an old place: two standing stones and a fallen one."""
    cv = canvas_class(16, 16, transparent)
    for x, h in ((3, 9), (11, 7)):
        cv.rect(x, 15 - h, x + 3, 15, shade("rock", 3))
        cv.rect(x + 1, 16 - h, x + 2, 14, shade("rock", 11))
    cv.rect(2, 4, 15, 6, shade("rock", 3))
    cv.rect(3, 4, 14, 5, shade("rock", 10))
    cv.rect(6, 13, 10, 15, shade("rock", 6))
    return cv


def furrows(canvas_class, shade, transparent):
    cv = canvas_class(16, 16, transparent)
    for y in range(16):
        for x in range(16):
            if (x + y) % 4 == 0:
                cv.set(x, y, shade("earth", 4))
            elif (x + y) % 4 == 1:
                cv.set(x, y, shade("earth", 9))
    return cv


def unexplored(canvas_class, shade, noise):
    cv = canvas_class(16, 16)
    for y in range(16):
        for x in range(16):
            cv.set(x, y, shade("rock", noise(x, y, 149) * 1.5))
    return cv


# The pieces drawn as masks: colour 0 marks the pixels that the terrain drawn behind them next
# fills (a neighbour's land at a blended edge, the water around a coast).
def edge(side, canvas_class, transparent):
    """A ragged fringe along side 0-3 (north, east, south, west) for the neighbour's terrain."""
    cv = canvas_class(16, 16, transparent)
    for y in range(16):
        for x in range(16):
            depth = [y, 15 - x, 15 - y, x][side]
            if depth == 0 or depth == 1 and (x + y) % 2 == 0 or depth == 2 and (x * 3 + y) % 5 == 0:
                cv.set(x, y, 0)
    return cv


# The quarters' own sides: (first side, second side), the shape's bits 4 and 1, and the corner
# (bit 2) between them, as local distances from the quarter's outer edges.
QUARTER_SIDES = [("north", "west"), ("east", "north"), ("south", "east"), ("west", "south")]


# A coast seen from the sea: the land (left clear for the land's own tile), a strip of golden
# sand and, a pixel out on the water, the surf breaking on it in broken light blue. A corner
# where land lies only on the diagonal is a rounded cape of sand: it tells of the land beyond
# the corner (also when that land is still unexplored), where a square of land and a thin
# pale line looked like a stray mark.
def coast_pixel(cv, x, y, d, shade):
    if d <= 2.5:
        return  # land
    if d <= 3.6:
        cv.set(x, y, shade("sand", 9))
    elif d <= 4.6 and (x + y) % 2 == 0:
        cv.set(x, y, shade("sea", 12))
    else:
        cv.set(x, y, 0)


def coast_quarter(shape, q, canvas_class, shade, transparent):
    """An 8 x 8 quarter of a coastal water tile: land (left clear) along the sides and the
    corner where the shape's bits say land lies, a beach with its surf, and water (colour 0)
    elsewhere."""
    cv = canvas_class(8, 8, transparent)
    ox, oy = [(0, 0), (8, 0), (8, 8), (0, 8)][q]
    first, second = QUARTER_SIDES[q]

    def distance(side, x, y):
        gx, gy = ox + x, oy + y
        return {"north": gy, "south": 15 - gy, "west": gx, "east": 15 - gx}[side]

    for y in range(8):
        for x in range(8):
            d = 99
            if shape & 4:
                d = min(d, distance(first, x, y))
            if shape & 1:
                d = min(d, distance(second, x, y))
            if shape & 2:  # a rounded cape at the corner
                d = min(d, math.hypot(distance(first, x, y), distance(second, x, y)) - 1.2)
            coast_pixel(cv, x, y, d, shade)
    return cv


def coast_corner(corner, canvas_class, shade, transparent):
    """A whole water tile with land across one corner (0 north-west, 1 north-east, 2 south-west,
    3 south-east)."""
    cv = canvas_class(16, 16, transparent)
    for y in range(16):
        for x in range(16):
            gx = x if corner in (0, 2) else 15 - x
            gy = y if corner in (0, 1) else 15 - y
            coast_pixel(cv, x, y, (gx + gy) / 1.45 - 3.5, shade)
    return cv


def phys0_sprite(n, canvas_class, shade, noise, transparent, symbol, goods_picture,
                 fish_picture):
    """PHYS0 sprite n + 1 (n counted from 0)."""
    s = n + 1
    if 1 <= s <= 32:
        major = s <= 16
        mask = (s - 1) % 16
        return river(mask, major, canvas_class, shade, transparent)
    if 33 <= s <= 48:
        return mountains(s - 33, canvas_class, shade, transparent)
    if 49 <= s <= 64:
        return hills(s - 49, canvas_class, shade, transparent)
    if 65 <= s <= 80:
        return forest(s - 65, canvas_class, shade, transparent)
    if 81 <= s <= 89:
        return road(s - 82, canvas_class, shade, transparent)
    if 90 <= s <= 103:
        return resource(s - 90, canvas_class, shade, transparent, goods_picture, fish_picture)
    if s == 104:
        return rumour(canvas_class, shade, transparent)
    if 105 <= s <= 108:
        return edge(s - 105, canvas_class, transparent)
    if 109 <= s <= 140:
        return coast_quarter((s - 109) // 4, (s - 109) % 4, canvas_class, shade, transparent)
    if 141 <= s <= 148:  # a river's mouth toward side 0-3 (north, east, south, west)
        side = [NORTH, EAST, SOUTH, WEST][(s - 141) % 4]
        return river(side, s <= 144, canvas_class, shade, transparent)
    if s == 149:
        return unexplored(canvas_class, shade, noise)
    if s == 150:
        return furrows(canvas_class, shade, transparent)
    if 151 <= s <= 154:
        return coast_corner(s - 151, canvas_class, shade, transparent)
    return symbol(n, 16, 16, 1)


if __name__ == "__main__":
    import tool_options

    raise SystemExit(tool_options.module(__file__, "make_assets.py"))
