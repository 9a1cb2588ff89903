#!/usr/bin/env python3
"""Writers of the game's graphics files: palettes, CYCLE.DAT, pictures (.PIK), sprite sheets
(.SS, plain or with FAB-packed items), terrain tile sheets and fonts (.FF).

Library use: palette(), cycle_dat(), picture(), sprite_rows(), sprite_sheet(), tile_sheet(),
font(). Command line: USAGE below (gfx_formats.py --help).

Python 3 standard library only.
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tool_options  # noqa: E402
import zebkpack  # noqa: E402

USAGE = """usage: gfx_formats.py COMMAND ARGUMENTS, one of (-f: the items FAB-compressed)
  gfx_formats.py palette OUT                         a ramp palette (colour i: i/4 grey)
  gfx_formats.py cycle OUT COUNT [N,PHASE,FIRST,PERIOD ...]
  gfx_formats.py picture OUT W H PIXELS [PALETTE]    PIXELS: W x H raw bytes
  gfx_formats.py sheet [-f] OUT WxH:RAW ...          one sprite per raw file, 253 transparent
  gfx_formats.py tiles [-f] OUT RAW                  twelve 16 x 16 tiles, one after the other
  gfx_formats.py font [-f] OUT HEIGHT GLYPHS         GLYPHS: blocks "char N" (1 to 128), then
                                                     HEIGHT rows of digits 0 to 3; characters
                                                     not listed have width 0
  gfx_formats.py fixtures DIR                        the test fixtures (see fixtures())"""

TRANSPARENT = 253
SHEET_HEADER_SIZE = 152


def palette(colours=None):
    """768 bytes: colours 0 to 255, red, green, blue, each 0 to 63. Default: a grey ramp."""
    if colours is None:
        colours = [(i >> 2, i >> 2, i >> 2) for i in range(256)]
    out = bytearray()
    for r, g, b in colours:
        for v in (r, g, b):
            if not 0 <= v <= 63:
                raise ValueError("DAC levels are 0 to 63")
            out.append(v)
    if len(out) != 768:
        raise ValueError("a palette has 256 colours")
    return bytes(out)


def cycle_dat(count, cycles):
    """34 bytes: i16 count, then 8 cycles of (colours, phase, first colour, period)."""
    out = bytearray(struct.pack("<h", count))
    cycles = list(cycles)[:8]
    for colours, phase, first, period in cycles:
        out += bytes((colours, phase, first, period))
    out += bytes(34 - len(out))
    return bytes(out)


def picture(width, height, pixels, pal=None, fab=False):
    """A .PIK packed file: info (height, width, 4 zero bytes), pixels, optional palette."""
    if len(pixels) != width * height:
        raise ValueError("a picture has width x height pixels")
    method = zebkpack.METHOD_FAB if fab else zebkpack.METHOD_STORED
    items = [struct.pack("<HH4x", height, width), bytes(pixels)]
    if pal is not None:
        items.append(bytes(pal))
    return zebkpack.write([zebkpack.Item(i, method) for i in items])


def sprite_rows(width, height, pixels, pairs=False):
    """The run-length rows of one sprite (253 transparent), ended by the byte 252.

    A row that is wholly transparent is 255; otherwise 254 (or 253 for a pair row), then the
    pixels up to the last opaque one: runs 254, count, colour for three or more equal pixels
    and for colours 254 and 255, single bytes otherwise; 255 ends the row."""
    if len(pixels) != width * height:
        raise ValueError("a sprite has width x height pixels")
    out = bytearray()
    for y in range(height):
        line = list(pixels[y * width:(y + 1) * width])
        while line and line[-1] == TRANSPARENT:
            line.pop()
        if not line:
            out.append(255)
            continue
        if pairs:
            out.append(253)
            i = 0
            while i < len(line):
                j = i
                while j < len(line) and line[j] == line[i] and j - i < 254:
                    j += 1
                out += bytes((j - i, line[i]))
                i = j
            out.append(255)
            continue
        out.append(254)
        i = 0
        while i < len(line):
            j = i
            while j < len(line) and line[j] == line[i] and j - i < 255:
                j += 1
            n = j - i
            if n >= 3 or line[i] >= 254:
                out += bytes((254, n, line[i]))
                i = j
            else:
                out.append(line[i])
                i += 1
        out.append(255)
    out.append(252)
    return bytes(out)


def sprite_sheet(sprites, pal=None, fab=False, table_only=False, params=None, count=None,
                 lengths=None):
    """A .SS packed file. sprites: (width, height, pixels[, x offset, y offset[, pairs]]).

    count and lengths override the header's count and the entries' row lengths (for damaged
    fixtures)."""
    rows = []
    for s in sprites:
        w, h, px = s[0], s[1], s[2]
        pairs = s[5] if len(s) > 5 else False
        rows.append(sprite_rows(w, h, px, pairs))
    data = b"".join(rows)
    params = list(params) if params else [0, 0, 0, 1] + [0] * 12
    header = bytearray(SHEET_HEADER_SIZE)
    header[0] = 1 if table_only else 0
    header[1] = 1
    struct.pack_into("<HH", header, 2, 1, 0)
    struct.pack_into("<16H", header, 6, *params)
    struct.pack_into("<H", header, 38, len(sprites) if count is None else count)
    struct.pack_into("<H", header, 140, 200)
    struct.pack_into("<HHI", header, 144, 0, 0, len(data))
    table = bytearray()
    offset = 0
    for i, s in enumerate(sprites):
        w, h = s[0], s[1]
        xo, yo = (s[3], s[4]) if len(s) > 4 else (0, 0)
        length = len(rows[i]) if lengths is None else lengths[i]
        table += struct.pack("<IIhhHH", offset, length, xo, yo, w, h)
        offset += len(rows[i])
    method = zebkpack.METHOD_FAB if fab else zebkpack.METHOD_STORED
    items = [bytes(header), bytes(table), palette() if pal is None else bytes(pal), data]
    return zebkpack.write([zebkpack.Item(i, method) for i in items])


def tile_sheet(tiles, fab=False):
    """A terrain tile sheet: a sprite sheet of 16 x 16 sprites (twelve for a whole block)."""
    return sprite_sheet([(16, 16, t) for t in tiles], fab=fab)


def font(height, glyphs, fab=False):
    """A .FF packed file. glyphs: 128 lists of rows (character 1 to 128), each row a list of
    2-bit pixel values; an empty list is a character of width 0."""
    if len(glyphs) != 128:
        raise ValueError("a font has 128 characters")
    widths = [len(g[0]) if g else 0 for g in glyphs]
    head = bytearray(386)
    head[0] = height
    head[1] = max(widths)
    body = bytearray()
    for c, g in enumerate(glyphs):
        head[2 + c] = widths[c]
        struct.pack_into("<H", head, 130 + 2 * c, 386 + len(body))
        for r in range(height if g else 0):
            line = g[r]
            for i in range(0, len(line), 4):
                b = 0
                for k in range(4):
                    v = line[i + k] if i + k < len(line) else 0
                    b |= (v & 3) << (6 - 2 * k)
                body.append(b)
    method = zebkpack.METHOD_FAB if fab else zebkpack.METHOD_STORED
    return zebkpack.write([zebkpack.Item(bytes(head + body), method)])


# ---- the test fixtures ---------------------------------------------------------------------

def fixture_glyph_width(c):
    """Character c (1 to 128) of the test font: width 0 for c below 32, else 1 + c mod 6."""
    return 0 if c < 32 else 1 + c % 6


def fixture_glyph_pixel(c, x, y):
    return (x + y + c) % 4


def fixture_font():
    glyphs = []
    for c in range(1, 129):
        w = fixture_glyph_width(c)
        glyphs.append([[fixture_glyph_pixel(c, x, y) for x in range(w)] for y in range(7)]
                      if w else [])
    return font(7, glyphs)


def fixture_sprite(w, h, seed):
    """Pixels (x + 2y + seed) mod 7 + 1, with the right column transparent in odd rows."""
    px = []
    for y in range(h):
        for x in range(w):
            px.append(TRANSPARENT if (y & 1 and x == w - 1) else (x + 2 * y + seed) % 7 + 1)
    return px


def fixtures(folder):
    """Writes the fixtures the graphics tests read."""
    def put(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    ramp = palette([(i & 63, (i >> 1) & 63, 63 - (i & 63)) for i in range(256)])
    put("TEST.PAL", ramp)
    put("SHORT.PAL", ramp[:767])
    put("LONG.PAL", ramp + bytes(32))
    put("CYCLE.DAT", cycle_dat(2, [(3, 0, 100, 1), (4, 0, 103, 2)]))
    put("CYCLE9.DAT", cycle_dat(9, [(1, 0, 10 + i, 1) for i in range(8)]))
    put("CYCLESH.DAT", cycle_dat(2, [(3, 0, 100, 1)])[:6])
    pic = bytes((x * 3 + y) & 0xFF for y in range(20) for x in range(16))
    put("TEST.PIK", picture(16, 20, pic, ramp))
    put("NOPAL.PIK", picture(16, 20, pic))
    put("PACKED.PIK", picture(16, 20, pic, ramp, fab=True))
    put("SHORTPIX.PIK", picture(16, 20, pic)[:176 + 8 + 100])
    put("BADINFO.PIK", zebkpack.write([struct.pack("<HH4x", 40, 16), pic]))
    sprites = [(5, 4, fixture_sprite(5, 4, 0), 1, -2), (3, 2, fixture_sprite(3, 2, 3), 0, 0, True),
               (4, 3, [9, 9, 9, 9, 253, 254, 255, 253, 1, 2, 3, 4])]
    put("TEST.SS", sprite_sheet(sprites, ramp))
    put("PACKED.SS", sprite_sheet(sprites, ramp, fab=True))
    put("TABLE.SS", sprite_sheet(sprites, table_only=True))
    put("BADLEN.SS", sprite_sheet(sprites, lengths=[400, 3, 12]))
    put("NOPARAM.SS", sprite_sheet(sprites, params=[0] * 16))
    put("HUGE.SS", sprite_sheet(sprites, count=5500))
    put("SHORT.SS", sprite_sheet(sprites)[:-5])
    put("SHORTTAB.SS", sprite_sheet(sprites, count=4))
    tiles = [[(t * 16 + i) & 0xFF or 1 for i in range(256)] for t in range(12)]
    tiles[0][17] = TRANSPARENT
    put("TERRAIN.SS", tile_sheet(tiles))
    put("FEWTILES.SS", tile_sheet(tiles[:5]))
    put("TEST.FF", fixture_font())
    # Icons: 1 is 16 x 4 in colour 1, every other icon i 4 x 3 in colour i.
    icons = [(16, 4, [1] * 64)] + [(4, 3, [i] * 12) for i in range(2, 61)]
    put("ICONS.SS", sprite_sheet(icons))


def main(argv):
    status = tool_options.answer("gfx_formats.py", argv, USAGE, takes=("-f",))
    if status is not None:
        return status
    args = list(argv)
    try:
        if len(args) == 2 and args[0] == "palette":
            with open(args[1], "wb") as f:
                f.write(palette())
            return 0
        if len(args) >= 3 and args[0] == "cycle":
            cycles = [tuple(int(v) for v in a.split(",")) for a in args[3:]]
            with open(args[1], "wb") as f:
                f.write(cycle_dat(int(args[2]), cycles))
            return 0
        if len(args) in (5, 6) and args[0] == "picture":
            w, h = int(args[2]), int(args[3])
            with open(args[4], "rb") as f:
                px = f.read()
            pal = None
            if len(args) == 6:
                with open(args[5], "rb") as f:
                    pal = f.read()
            with open(args[1], "wb") as f:
                f.write(picture(w, h, px, pal))
            return 0
        if len(args) >= 3 and args[0] == "sheet":
            fab = args[1] == "-f"
            rest = args[2:] if fab else args[1:]
            sprites = []
            for spec in rest[1:]:
                size, name = spec.split(":", 1)
                w, h = (int(v) for v in size.split("x"))
                with open(name, "rb") as f:
                    sprites.append((w, h, f.read()))
            with open(rest[0], "wb") as f:
                f.write(sprite_sheet(sprites, fab=fab))
            return 0
        if len(args) >= 3 and args[0] == "tiles":
            fab = args[1] == "-f"
            rest = args[2:] if fab else args[1:]
            with open(rest[1], "rb") as f:
                raw = f.read()
            if len(raw) != 12 * 256:
                raise ValueError("twelve tiles of 256 bytes")
            with open(rest[0], "wb") as f:
                f.write(tile_sheet([raw[i * 256:(i + 1) * 256] for i in range(12)], fab=fab))
            return 0
        if len(args) >= 4 and args[0] == "font":
            fab = args[1] == "-f"
            rest = args[2:] if fab else args[1:]
            height = int(rest[1])
            glyphs = [[] for _ in range(128)]
            current = None
            with open(rest[2]) as f:
                for line in f:
                    line = line.strip()
                    if not line:
                        continue
                    if line.startswith("char "):
                        current = int(line.split()[1])
                        if not 1 <= current <= 128:
                            raise ValueError("characters are 1 to 128")
                        glyphs[current - 1] = []
                    elif current is not None:
                        glyphs[current - 1].append([int(c) & 3 for c in line])
            for c, g in enumerate(glyphs):
                if g and (len(g) != height or len({len(r) for r in g}) != 1):
                    raise ValueError("character %d: %d rows of one width" % (c + 1, height))
            with open(rest[0], "wb") as f:
                f.write(font(height, glyphs, fab=fab))
            return 0
        if len(args) == 2 and args[0] == "fixtures":
            os.makedirs(args[1], exist_ok=True)
            fixtures(args[1])
            return 0
    except (OSError, ValueError) as e:
        print("gfx_formats: %s" % e, file=sys.stderr)
        return 1
    print(USAGE, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
