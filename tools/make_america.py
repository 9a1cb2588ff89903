#!/usr/bin/env python3
"""Writes the stand-in map of the Americas (AMER2.MP) and its tribe file (TRIBE.TXT).

usage: make_america.py [--map PATH] [--hex PATH] [--tribes PATH] [--check]

The map is 58 x 72 tiles, drawn from coarse public geography: the coastlines of the two
continents and the Caribbean islands as polygons in tile coordinates, the climate of a tile from
its latitude and its place on the continent, the great mountain chains and rivers as lists of
tiles. Columns 0, 1, 56 and 57 are sea lane and rows 0 and 71 Arctic; the flags and occupation
layers are 0 (the regions are left to the finishing of the map). Tiles (21, 1) and (43, 68), where
the finished true map raises mountains, are land.

The tribe file lists the village places of the eight tribes by their homelands, the capital
first; every place is open land on which a village may stand (no desert, scrub, swamp, rain
forest, arctic, water, hills or mountains). --check verifies that and exits 1 on a fault.

The output depends on nothing but this file: the same bytes on every run.
"""

import struct
import sys

import tool_options

WIDTH, HEIGHT = 58, 72

TUNDRA, DESERT, PLAINS, PRAIRIE, GRASSLAND, SAVANNAH, MARSH, SWAMP = range(8)
BOREAL, SCRUB, MIXED, BROADLEAF, CONIFER, TROPICAL, WETLAND, RAIN = range(8, 16)
ARCTIC, OCEAN, SEA_LANE = 24, 25, 26
HILLS, MOUNTAINS, RIVER, MAJOR = 0x20, 0xA0, 0x40, 0xC0

# Coastlines, clockwise, in tile coordinates (x east, y south); a tile is land when its centre
# lies inside a polygon. Coarse: a tile is some 110 by 180 km.
LANDMASSES = {
    "north america": [
        (4, 4), (8, 3), (12, 2), (16, 1.5), (24, 0.6), (30, 1.5), (32, 3), (31, 6), (33, 7),
        (35, 10), (36, 13), (34, 15), (35, 17), (33, 18), (31.5, 19.5), (31, 22), (30, 24),
        (29, 26), (29.8, 28), (29.5, 31), (28.5, 31), (27.8, 28.6), (26.5, 27.4), (24, 27.4),
        (21, 27.8), (19.5, 29.5), (20, 31.6), (22.5, 31.6), (24.2, 31), (25.4, 32.2),
        (24.6, 34.6), (26.5, 36), (28, 37.5), (30.5, 39.4), (29.8, 40.4), (27.6, 39.4),
        (25.5, 38.2), (22.5, 36.4), (19.5, 35), (16.5, 33.8), (14.5, 31), (13, 28.5),
        (12.5, 27), (11, 25), (10, 22), (9, 19), (8, 16), (6.5, 13), (5.5, 11), (3.5, 10),
        (2.8, 7),
    ],
    "hudson bay": [  # water, cut out of the continent
        (20, 6), (24, 5.5), (26.5, 7), (26, 10), (24, 12.5), (21.5, 12), (20, 9.5),
    ],
    "great lakes": [  # water
        (25, 17), (27.5, 16.6), (28.6, 17.6), (27, 18.4), (25.5, 18.2),
    ],
    "greenland": [
        (35, 0.6), (46, 0.6), (47, 3), (44, 7), (41, 10.5), (38.5, 8), (36, 4),
    ],
    "newfoundland": [(36.5, 12.6), (38.4, 12.8), (38.2, 14.4), (36.6, 14.2)],
    "baffin": [(27.5, 2.8), (31.5, 2.6), (32.5, 5), (30, 5.6)],
    "cuba": [(26.5, 32.1), (29.5, 31.9), (32.5, 33.1), (32.2, 33.9), (28.5, 33), (26.4, 32.9)],
    "hispaniola": [(33.4, 33.9), (36.4, 33.9), (36.4, 34.9), (33.4, 34.9)],
    "jamaica": [(29.4, 35), (30.6, 35), (30.6, 35.9), (29.4, 35.9)],
    "puerto rico": [(37.5, 34.1), (38.5, 34.1), (38.5, 34.9), (37.5, 34.9)],
    "lesser antilles": [(39.5, 36), (40.4, 36), (40.4, 39.4), (39.5, 39.4)],
    "bahamas": [(29.5, 27.5), (31.4, 28.5), (31.4, 29.4), (29.5, 28.4)],
    "south america": [
        (29.5, 40.5), (32, 39.6), (35, 39.4), (38, 40), (41, 40.8), (44, 42), (47, 44),
        (50, 45.5), (53, 48), (53.4, 50), (52, 52.5), (50.5, 55), (48, 57), (45.5, 59),
        (44, 61), (42.5, 63.5), (43.6, 66), (44.4, 68.6), (42.5, 69.6), (40.5, 68.8),
        (39.5, 67), (38.8, 64), (36.5, 61), (34.5, 58), (33.2, 55), (31.5, 52), (29.4, 49.5),
        (27.8, 46.5), (27.6, 44), (28.4, 42),
    ],
}
WATER_CUTS = ("hudson bay", "great lakes")

# Mountain chains: (x, y, raise) with raise HILLS or MOUNTAINS.
CHAINS = [
    # The western cordillera, from Alaska to Mexico.
    *[(x, y, MOUNTAINS) for x, y in ((6, 7), (7, 9), (8, 11), (9, 13), (10, 15), (11, 17),
                                      (12, 19), (12, 21), (13, 23), (14, 25), (15, 28),
                                      (16, 30), (18, 33))],
    *[(x, y, HILLS) for x, y in ((9, 10), (10, 12), (11, 14), (12, 16), (13, 18), (14, 20),
                                  (14, 22), (15, 24), (16, 26), (17, 29), (19, 32))],
    # The Appalachians.
    *[(x, y, HILLS) for x, y in ((31, 17), (30, 19), (29, 21), (28, 22), (27, 23))],
    # The Andes, along the west coast of the south.
    *[(x, y, MOUNTAINS) for x, y in ((29, 42), (28, 44), (29, 47), (30, 50), (32, 53),
                                      (34, 57), (36, 60), (38, 63), (39, 66))],
    *[(x, y, HILLS) for x, y in ((30, 43), (29, 45), (30, 48), (31, 51), (33, 55), (35, 58),
                                  (37, 62), (39, 65), (40, 68))],
    # The Brazilian highlands.
    *[(x, y, HILLS) for x, y in ((48, 53), (47, 55))],
]

# Rivers, upstream to mouth: (tiles, major).
RIVERS = [
    # The Mississippi with the Missouri and the Ohio.
    ([(23, 15), (23, 16), (23, 17), (23, 18), (23, 19), (23, 20), (23, 21), (23, 22), (23, 23),
      (23, 24), (23, 25), (23, 26)], True),
    ([(18, 16), (19, 17), (20, 18), (21, 19), (22, 20)], False),
    ([(29, 20), (28, 21), (27, 21), (26, 22), (25, 22), (24, 22)], False),
    # The St. Lawrence.
    ([(29, 17), (30, 16), (31, 15), (32, 14), (33, 13)], True),
    # The Rio Grande.
    ([(16, 24), (17, 25), (18, 26), (19, 27), (20, 28)], False),
    # The Amazon.
    ([(32, 45), (33, 45), (34, 45), (35, 45), (36, 45), (37, 45), (38, 45), (39, 45), (40, 45),
      (41, 45), (42, 45), (43, 45), (44, 44), (45, 44)], True),
    # The Orinoco.
    ([(34, 42), (35, 41), (36, 41), (37, 41)], False),
    # The Parana and the Plata.
    ([(44, 53), (43, 54), (43, 55), (42, 56), (42, 57), (42, 58), (43, 59), (43, 60)], True),
]

# The tribes' village places, capital first.
TRIBES = [
    ("INCA", [(32, 50), (30, 46), (33, 53), (35, 56), (31, 43), (34, 48), (37, 59)]),
    ("AZTEC", [(19, 31), (17, 28), (21, 33), (15, 26), (23, 35), (20, 26), (25, 37)]),
    ("ARAWAK", [(34, 34), (28, 32), (31, 33), (39, 37), (35, 40), (40, 41), (29, 35)]),
    ("IROQUOIS", [(29, 18), (32, 17), (27, 15), (30, 13), (24, 14)]),
    ("CHEROKEE", [(26, 23), (28, 26), (25, 20), (29, 22)]),
    ("APACHE", [(14, 21), (17, 24), (11, 19), (16, 19), (20, 22)]),
    ("SIOUX", [(19, 15), (21, 12), (16, 12), (22, 16), (18, 9), (14, 15)]),
    ("TUPI", [(49, 51), (46, 48), (51, 49), (47, 54), (44, 57), (42, 49)]),
]


def inside(polygon, x, y):
    """Whether point (x, y) lies inside the polygon (even-odd rule)."""
    result = False
    n = len(polygon)
    for i in range(n):
        x1, y1 = polygon[i]
        x2, y2 = polygon[(i + 1) % n]
        if (y1 > y) != (y2 > y):
            cross = x1 + (y - y1) * (x2 - x1) / (y2 - y1)
            if x < cross:
                result = not result
    return result


def variation(x, y):
    """A fixed pattern 0-7 that breaks up the climate bands."""
    return ((x * 7 + y * 13) ^ (x * y)) % 8


def climate(x, y):
    """The base type of a land tile, by latitude and place on the continent."""
    v = variation(x, y)
    if y <= 5:
        return TUNDRA if v < 5 else BOREAL
    if y <= 9:
        return BOREAL if v < 5 else TUNDRA
    if y <= 39:  # the north
        if y <= 14:
            return CONIFER if x < 12 else BOREAL if v < 4 else MIXED
        if x < 11:
            return CONIFER if v < 6 else PLAINS
        if y <= 20 and x >= 25:
            return MIXED if v < 4 else BROADLEAF if v < 6 else GRASSLAND
        if y <= 27 and x >= 24:
            return BROADLEAF if v < 4 else GRASSLAND if v < 6 else MIXED
        if y <= 27 and x < 17:
            return DESERT if v < 3 else SCRUB if v < 4 else PLAINS
        if y <= 27:
            return PRAIRIE if v < 4 else PLAINS if v < 6 else GRASSLAND
        if y <= 31 and x >= 25:  # Florida and the islands
            return SAVANNAH if v < 4 else TROPICAL if v < 6 else MARSH
        if y <= 31:
            return DESERT if v < 2 else SCRUB if v < 3 else PLAINS if v < 6 else SAVANNAH
        return TROPICAL if v < 3 else SAVANNAH if v < 6 else RAIN
    # The south.
    if y <= 48:
        if x >= 46:
            return SAVANNAH if v < 4 else TROPICAL
        if x <= 31:
            return PLAINS if v < 4 else TROPICAL
        return RAIN if v < 5 else TROPICAL if v < 7 else SWAMP
    if y <= 57:
        if x <= 33:
            return DESERT if v < 2 else PLAINS
        if x >= 45:
            return SAVANNAH if v < 4 else TROPICAL if v < 6 else GRASSLAND
        return SAVANNAH if v < 3 else GRASSLAND if v < 5 else MARSH if v < 6 else TROPICAL
    if y <= 63:
        return GRASSLAND if v < 4 else PRAIRIE if v < 7 else BROADLEAF
    return PLAINS if v < 3 else TUNDRA if v < 6 else CONIFER


def make_terrain():
    terrain = [[OCEAN] * WIDTH for _ in range(HEIGHT)]
    for y in range(HEIGHT):
        for x in range(WIDTH):
            cx, cy = x + 0.5, y + 0.5
            land = any(inside(p, cx, cy) for name, p in LANDMASSES.items()
                       if name not in WATER_CUTS)
            if land and not any(inside(LANDMASSES[name], cx, cy) for name in WATER_CUTS):
                terrain[y][x] = climate(x, y)
    for x, y in ((21, 1), (43, 68)):  # where the finished true map raises mountains
        if terrain[y][x] == OCEAN:
            terrain[y][x] = TUNDRA
    for x, y, bits in CHAINS:
        if terrain[y][x] != OCEAN:
            terrain[y][x] = (terrain[y][x] & 7) | bits  # no forest on hills and mountains
    for tiles, major in RIVERS:
        for x, y in tiles:
            if terrain[y][x] != OCEAN:
                terrain[y][x] |= MAJOR if major else RIVER
    for y in range(HEIGHT):
        for x in (0, 1, WIDTH - 2, WIDTH - 1):
            terrain[y][x] = SEA_LANE
    for x in range(WIDTH):
        terrain[0][x] = ARCTIC
        terrain[HEIGHT - 1][x] = ARCTIC
    return terrain


def map_bytes(terrain):
    n = WIDTH * HEIGHT
    data = struct.pack("<HHH", WIDTH, HEIGHT, 4)
    data += bytes(t for row in terrain for t in row)
    return data + bytes(n) + bytes(n)


def terrain_type(t):
    if t & 0x20:
        return 27 if t & 0x80 else 28
    return t & 0x1F


def village_land(terrain, x, y):
    """Whether a village may stand on (x, y): inner open land, no desert, scrub, swamp, rain
    forest, arctic, hills or mountains."""
    if not (0 < x < WIDTH - 1 and 0 < y < HEIGHT - 1):
        return False
    t = terrain_type(terrain[y][x])
    return t <= 23 and (t & 7) not in (1, 7)


def check(terrain):
    faults = []
    for x, y in ((21, 1), (43, 68)):
        if terrain[y][x] in (OCEAN, SEA_LANE):
            faults.append(f"({x}, {y}) is water")
    for tribe, places in TRIBES:
        for x, y in places:
            if not village_land(terrain, x, y):
                faults.append(f"{tribe} place ({x}, {y}) is not village land "
                              f"(terrain {terrain[y][x]:02X})")
    seen = [p for _, places in TRIBES for p in places]
    for i, (x1, y1) in enumerate(seen):
        for x2, y2 in seen[i + 1:]:
            a, b = abs(x1 - x2), abs(y1 - y2)
            if max(a, b) + min(a, b) // 2 < 3:
                faults.append(f"places ({x1}, {y1}) and ({x2}, {y2}) are too close")
    return faults


def tribe_text():
    lines = ["; TRIBE.TXT - where each tribe's villages stand on the map of the Americas,",
             "; capital first: one line \"x,y\" a village, each section ended by @STOP",
             "; read by src/game/map/village_placement.cpp",
             "; written by tools/make_america.py"]
    for tribe, places in TRIBES:
        lines.append(f"@{tribe}")
        lines.extend(f"{x},{y}" for x, y in places)
        lines.append("@STOP")
    return "\n".join(lines) + "\n"


def main():
    parser = tool_options.ArgumentParser(description="Writes the stand-in map of the Americas.")
    parser.add_argument("--map", help="the map file (binary)")
    parser.add_argument("--hex", help="the map file as the asset pack's hex text")
    parser.add_argument("--tribes", help="the tribe file")
    parser.add_argument("--check", action="store_true",
                        help="exit 1 when a village place of the tribe file is not open land")
    args = parser.parse_args()
    terrain = make_terrain()
    faults = check(terrain)
    for fault in faults:
        print(f"make_america: {fault}", file=sys.stderr)
    if args.check and faults:
        return 1
    data = map_bytes(terrain)
    if args.map:
        with open(args.map, "wb") as f:
            f.write(data)
    if args.hex:
        with open(args.hex, "w") as f:
            f.write("# the stand-in map of the Americas, 58 x 72 (tools/make_america.py)\n")
            for i in range(0, len(data), 16):
                f.write(" ".join(f"{b:02X}" for b in data[i:i + 16]) + "\n")
    if args.tribes:
        with open(args.tribes, "w") as f:
            f.write(tribe_text())
    return 0


if __name__ == "__main__":
    sys.exit(main())
