#!/usr/bin/env python3
"""Makes the README's screenshots from a scripted run of kestu-standalone.

    python3 tools/make_screenshots.py [--build DIR] [--out DIR]
    python3 tools/make_screenshots.py --check [--build DIR] [--out DIR]

The first form runs the built program headless (dummy SDL drivers, virtual clock, no opening
show, no sound, a fixed seed) twice: through the opening menu, a new game's map screen, a report
and the encyclopaedia; and through a new game played as the whole-game e2e test plays it (seed
2: a colony founded and its colonist's job changed, the caravel sailed to Europe and goods
traded there). It takes a shot of each screen of the list and writes every 320 x 200 shot as a
small paletted PNG into docs/screenshots. The same build gives the same files: the runs' clock,
time zone (TZ=UTC) and locale (LC_ALL=C) are pinned. The second form checks that each PNG of the
list is there, decodes to a 320 x 200 paletted picture and is shown in the README, and that it is,
byte for byte, what the build makes of the runs now (made in a scratch folder); a picture that
differs is named, with the command that makes them again (status 1). All well, it says what it
compared in one line: "make_screenshots.py: the README's N pictures are shown, decode and are
byte for byte what the build makes", N the pictures of the list.

Python's standard library only: the PNGs are written and read with zlib.
"""

import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

import tool_options

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The name every line of the tool begins with.
NAME = "make_screenshots.py"
WIDTH, HEIGHT = 320, 200
RUN_SECONDS = 120


def to_the_map():
    """From the opening menu through the new game's settings, the voyage and the first
    advisor hint to the map screen, waiting for the first order."""
    return "wait 2\nkey Return\n" * 10 + "wait 5\n"


# (name, what the picture shows, script lines that end with its shot), in the order played.
FIRST_GAME = [
    ("opening_menu", "The opening menu", "wait 3\nshot opening_menu\n"),
    # The selected ship blinks: the wait shows it.
    ("map_screen", "The map screen of a new game: the caravel at sea",
     to_the_map() + "move 319 199\nwait 0.75\nshot map_screen\n"),
    ("report_labour", "A report (F4): the colonists by trade",
     "key F4\nwait 1\nshot report_labour\nkey Return\nwait 1.5\n"),
    # The third category of the encyclopaedia's menu, then a click on its fourth entry.
    ("encyclopaedia", "The encyclopaedia: a terrain's page",
     "key Alt_L+n\nwait 0.5\nkey Down\nkey Down\nkey Return\nwait 1.5\nclick 30 49\n"
     "wait 1.5\nmove 319 199\nwait 0.3\nshot encyclopaedia\nkey Return\nwait 1\n"
     "key Escape\nwait 1\n"),
]

# The plain advisor tips that come and go with the turns: F12 closes a plain box and does
# nothing on the map screen.
TIPS = "key F12\nwait 1\n" * 3


def whole_game_to_europe():
    """The whole-game e2e test's game (tests/e2e/whole_game_e2e_test.cpp) as far as the
    colony screen: the same keys, the same waits (a change there belongs here too)."""
    lines = "wait 2\n" + "key Return\nwait 2\n" * 8 + "key Return\nwait 5\n"
    lines += "key Left\nwait 1.5\n" * 3 + "key Return\nwait 1.5\n" * 2 + TIPS
    lines += "key Left\nwait 1.5\n" * 2 + "key Down\nkey Return\nwait 2\n"
    lines += "key Return\nwait 1.5\n" * 2 + TIPS
    lines += "key Left\nwait 1.5\n" + TIPS + ("key space\nwait 2\n" + TIPS) * 2
    lines += "key b\nwait 1.5\ntype Havenport\nkey Return\nwait 2\n"
    lines += "key Return\nwait 2\n" * 2
    return lines


SECOND_GAME = [
    # The colonist's job menu: its second line.
    ("colony_screen", "The colony screen: Havenport, its colonist cutting lumber",
     whole_game_to_europe() + "click 240 92\nwait 1.5\nkey Down\nkey Return\nwait 1.5\n"
     "move 319 199\nwait 0.3\nshot colony_screen\n"),
    ("europe_screen", "The Europe screen: Sugar bought and sold",
     "key Escape\nwait 2\n" + TIPS + "key f\nwait 1.5\nkey Return\nwait 1.5\n" + TIPS +
     (TIPS + "key Right\nwait 1.5\n") * 4 + TIPS + "key space\nwait 2\n" + TIPS +
     "key Right\nwait 1.5\nkey Return\nwait 1.5\n" + TIPS + "key space\nwait 2\n" + TIPS +
     "press 29 190\nwait 1\nmove 100 170\nwait 0.3\nmove 155 153\nwait 0.3\n"
     "release 155 153\nwait 1\n"
     "down Shift_L\npress 150 170\nwait 0.5\nmove 60 185\nwait 0.3\nmove 29 190\nwait 0.3\n"
     "release 29 190\nwait 0.3\nup Shift_L\nwait 1\ntype 40\nkey Return\nwait 1\n"
     "move 319 199\nwait 0.3\nshot europe_screen\n"),
]

# (seed, shots) of each run.
RUNS = [(1, FIRST_GAME), (2, SECOND_GAME)]
SHOTS = FIRST_GAME + SECOND_GAME


# ---- PNG --------------------------------------------------------------------------------------

def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def write_png(path, width, height, palette, rows):
    """A paletted PNG (bit depth 8): palette a list of (r, g, b), rows bytes of indices."""
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    data = (b"\x89PNG\r\n\x1a\n" +
            png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)) +
            png_chunk(b"PLTE", b"".join(bytes(c) for c in palette)) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def read_png(path):
    """(width, height, palette entries, rows) of a paletted 8-bit PNG without interlace;
    raises ValueError on anything else or on a damaged file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, header, palette, idat = 8, None, None, b""
    while at + 12 <= len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + 8 + length]
        if len(body) != length or at + 12 + length > len(data):
            raise ValueError("truncated chunk")
        (crc,) = struct.unpack_from(">I", data, at + 8 + length)
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise ValueError("bad CRC in " + kind.decode("latin-1"))
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = len(body) // 3
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        at += 12 + length
    else:
        raise ValueError("no IEND")
    if header is None or header[2:] != (8, 3, 0, 0, 0) or not palette:
        raise ValueError("not an 8-bit paletted PNG")
    width, height = header[0], header[1]
    raw = zlib.decompress(idat)
    if len(raw) != (width + 1) * height:
        raise ValueError("wrong image data size")
    rows = []
    for y in range(height):
        line = raw[y * (width + 1):(y + 1) * (width + 1)]
        if line[0] != 0:
            raise ValueError("unexpected row filter")
        rows.append(line[1:])
    if any(max(row) >= palette for row in rows):
        raise ValueError("index beyond the palette")
    return width, height, palette, rows


# ---- BMP --------------------------------------------------------------------------------------

def read_bmp(path):
    """(width, height, palette, rows top first) of the 8-bit BMP that a shot writes."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM" or len(data) < 54:
        raise ValueError(path + ": not a BMP")
    offset = struct.unpack_from("<I", data, 10)[0]
    header_size, width, height = struct.unpack_from("<Iii", data, 14)
    bits = struct.unpack_from("<H", data, 28)[0]
    if bits != 8:
        raise ValueError("%s: %d bits a pixel, not 8" % (path, bits))
    colours = struct.unpack_from("<I", data, 46)[0] or 256
    table = 14 + header_size
    palette = [(data[table + 4 * i + 2], data[table + 4 * i + 1], data[table + 4 * i])
               for i in range(colours)]
    stride = (width + 3) & ~3
    rows = []
    for y in range(abs(height)):
        source = abs(height) - 1 - y if height > 0 else y
        rows.append(data[offset + source * stride:offset + source * stride + width])
    return width, abs(height), palette, rows


def shrink_palette(palette, rows):
    """The palette cut after the highest index that the picture uses."""
    top = max(max(row) for row in rows)
    return palette[:top + 1]


# ---- the run ----------------------------------------------------------------------------------

def run_game(program, work, seed, shot_list):
    """Runs the shots' script with the seed in a folder of work; the shots land in
    work/shots."""
    shots = os.path.join(work, "shots")
    game = os.path.join(work, "game%d" % seed)
    os.makedirs(shots, exist_ok=True)
    os.mkdir(game)
    script = os.path.join(work, "run%d.txt" % seed)
    with open(script, "w") as f:
        f.write("".join(lines for _, _, lines in shot_list))
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("KESTU_", "LC_")) and k not in ("LANG", "LANGUAGE", "TZ")}
    # The clock the game asks DOS for and the locale are the same on every machine.
    env.update(TZ="UTC", LC_ALL="C")
    env.update(SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", KESTU_VCLOCK="1",
               KESTU_OPENING="0", KESTU_NO_AUDIO="1", KESTU_RESIZABLE="0", KESTU_SEED=str(seed),
               KESTU_SCRIPT=script, KESTU_SCRIPT_QUIT="1", KESTU_SHOTS=shots, KESTU_GAME=game)
    result = subprocess.run([program], cwd=work, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            timeout=RUN_SECONDS)
    if result.returncode != 0:
        sys.stderr.write(result.stderr.decode("utf-8", "replace"))
        raise SystemExit(NAME + ": %s ended with status %d" %
                         (program, result.returncode))
    return shots


def make(build, out, say=True):
    program = os.path.join(build, "kestu-standalone")
    if not os.path.isfile(program):
        raise SystemExit(NAME + ": no %s (build it first)" % program)
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="kestu-shots-")
    try:
        for seed, shot_list in RUNS:
            shots = run_game(program, work, seed, shot_list)
        for name, what, _ in SHOTS:
            bmp = os.path.join(shots, name + ".bmp")
            if not os.path.isfile(bmp):
                raise SystemExit(NAME + ": the run took no shot " + name)
            width, height, palette, rows = read_bmp(bmp)
            if (width, height) != (WIDTH, HEIGHT):
                raise SystemExit(NAME + ": %s is %dx%d, not %dx%d" %
                                 (name, width, height, WIDTH, HEIGHT))
            png = os.path.join(out, name + ".png")
            write_png(png, width, height, shrink_palette(palette, rows), rows)
            if say:
                print("%s (%d bytes): %s" % (os.path.relpath(png, ROOT), os.path.getsize(png),
                                             what))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def shown_path(path):
    """A path as typed at the top folder: relative inside it, else as it is."""
    return os.path.relpath(path, ROOT) if path.startswith(ROOT + os.sep) else path


def make_again_command(build, out, tool="make_screenshots.py", usual_out="screenshots"):
    """The command that makes the pictures again with this build, as typed at the top folder:
    TOOL of tools/, with --build and --out where they are not its usual ones (build/ and
    docs/USUAL_OUT)."""
    line = "python3 tools/" + tool
    if os.path.normpath(build) != os.path.join(ROOT, "build"):
        line += " --build " + shlex.quote(shown_path(build))
    if os.path.normpath(out) != os.path.join(ROOT, "docs", usual_out):
        line += " --out " + shlex.quote(shown_path(out))
    return line


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


def byte_faults(committed, made, names):
    """A line for each of the files named that the folder committed does not hold as the
    folder made does: missing there, not made, or of other bytes."""
    faults = []
    for name in names:
        ours, theirs = os.path.join(committed, name), os.path.join(made, name)
        if not os.path.isfile(ours):
            faults.append("%s is missing: the build makes it" % shown_path(ours))
        elif not os.path.isfile(theirs):
            faults.append("%s is not one that the build makes" % shown_path(ours))
        elif not same_bytes(ours, theirs):
            faults.append("%s differs from what the build makes" % shown_path(ours))
    return faults


def differences(out, build, made=None):
    """A line for each PNG of the list that is not, byte for byte, what the build makes, and
    one with the command that makes them again. The build's pictures are those of the folder
    made, else made now in a scratch folder."""
    if made is None:
        work = tempfile.mkdtemp(prefix="kestu-shots-check-")
        try:
            make(build, work, say=False)
            return differences(out, build, work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    faults = byte_faults(out, made, [name + ".png" for name, _, _ in SHOTS])
    if faults:
        faults.append("%d picture(s) are not what the build makes: %s makes them again" %
                      (len(faults), make_again_command(build, out)))
    return faults


def picture_fault(png, size):
    """The line of a PNG that does not decode to a picture of the size (width, height), None
    when it does or when it is not there: the byte comparison names a missing one
    (byte_faults)."""
    if not os.path.lexists(png):
        return None
    try:
        width, height, _, _ = read_png(png)
    except OSError as e:
        return "%s cannot be read: %s" % (png, e.strerror)
    except (ValueError, zlib.error) as e:
        return "%s does not decode: %s" % (png, e)
    if (width, height) != size:
        return "%s is %dx%d, not %dx%d" % ((png, width, height) + size)
    return None


def check(out, build, made=None):
    """The README's pictures: each there, decoding to 320 x 200 and shown, and byte for byte
    what the build makes (see differences). 0 with a line that says what was compared, else 1
    with a line for each fault."""
    faults = 0
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    for name, _, _ in SHOTS:
        png = os.path.join(out, name + ".png")
        fault = picture_fault(png, (WIDTH, HEIGHT))
        if fault:
            print(NAME + ": " + fault, file=sys.stderr)
            faults += 1
        if "(docs/screenshots/%s.png)" % name not in readme:
            print(NAME + ": README.md does not show %s.png" % name, file=sys.stderr)
            faults += 1
    for fault in differences(out, build, made):
        print(NAME + ": " + fault, file=sys.stderr)
        faults += 1
    if faults:
        return 1
    print("make_screenshots.py: the README's %d pictures are shown, decode and are byte for "
          "byte what the build makes" % len(SHOTS))
    return 0


def main():
    parser = tool_options.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"),
                        help="the build folder with kestu-standalone and its assets")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "screenshots"),
                        help="the folder of the PNGs, written or checked (docs/screenshots)")
    parser.add_argument("--check", action="store_true",
                        help="check the PNGs against what the build makes, writing nothing")
    args = parser.parse_args()
    try:
        if args.check:
            return check(os.path.abspath(args.out), os.path.abspath(args.build))
        # The program runs in a folder of its own: a relative build folder is taken from here.
        make(os.path.abspath(args.build), os.path.abspath(args.out))
    except OSError as e:
        return file_fault(NAME, e)
    return 0


def file_fault(name, error):
    """The one line of a file or folder that the tool NAME could not read or write; status 1."""
    print("%s: %s: %s" % (name, error.filename, error.strerror), file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
