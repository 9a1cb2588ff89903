#!/usr/bin/env python3
"""Writes the project's own AdLib-layout sound-driver image and its samples file.

The image is an MZ file whose layout is the one the AdLib driver routines read (image
variables, the digitized-sound module at image offset 0, the driver data from 3C00h on with
its tables, instruments and small scores at the offsets the start lists and effects name).
Its entry points hold a far return (the interrupt entries an interrupt return): the routines
run natively once a test registers the image's record. Given ENTRIES_BIN (tools/driver_entries.asm
assembled by nasm), the entries it holds get its x86 code instead, so that the verifier can
compare them with the native routines. The samples file holds 35 8-bit unsigned samples of 2000
bytes each (70,000 bytes in all).

Usage: make_driver_image.py OUTPUT_FOLDER [ENTRIES_BIN]
writes OUTPUT_FOLDER/ASOUND.NVT and OUTPUT_FOLDER/DIGI.NVT.
"""

import math
import struct
import sys
from pathlib import Path

DATA = 0x3C00  # the driver data's offset in the image
IMAGE_SIZE = 0xC000  # at least data offset + 8000h
ENTRIES = (0x19D2, 0x1A35, 0x1AD2, 0x1AF5, 0x1B09)
IRQ_TEST, IRQ = 0x67B, 0x6E4
SAMPLES_NAME = b"DIGI.NVT"
SAMPLE_COUNT = 35
SAMPLE_LENGTH = 2000
SAMPLE_RATE = 11025

# The note that list 32's first voice plays: note 57 (block 4, A) at 440 Hz.
TEST_NOTE = 57
TEST_NOTE_HZ = 440.0

# Score offsets that the start lists, pieces and effects name (driver data offsets).
MUSIC_SCORES = [
    0x0AA2, 0x0B36, 0x0C42, 0x0C4F, 0x0C6B, 0x0C87, 0x4DA0, 0x4FDD, 0x5065, 0x5117, 0x536B,
    0x13E8, 0x1512, 0x151B, 0x1524, 0x15D3, 0x4A26, 0x4ACC, 0x4B2C, 0x4B35, 0x4C11, 0x4D11,
    0x176E, 0x177A, 0x18FD, 0x196B, 0x1AC3, 0x1B95, 0x358C, 0x35F0, 0x36CA, 0x3A42, 0x3B10,
    0x3BA6, 0x3E8B, 0x3E7E, 0x4185, 0x4178, 0x2008, 0x206D, 0x2087, 0x2090, 0x2258, 0x2261,
    0x1DEE, 0x1E8D, 0x1E9A, 0x1EA9, 0x1EB8, 0x0312, 0x0332, 0x0341, 0x0357, 0x0360, 0x056C,
    0x24A2, 0x2543, 0x254E, 0x25DA, 0x25E5, 0x2688, 0x2784, 0x28B7, 0x28C4, 0x28D1, 0x29C7,
    0x29E9, 0x4344, 0x4440, 0x4449, 0x4456, 0x4463, 0x446C, 0x45C8, 0x46A6, 0x46AF, 0x46BC,
    0x46C9, 0x4804, 0x486B, 0x4878, 0x4883, 0x488E, 0x4899, 0x2A66, 0x2B7D, 0x2C0B, 0x2C12,
    0x2C61, 0x4292, 0x4321, 0x4326, 0x4328, 0x7452, 0x7477, 0x74D9, 0x7505, 0x7B24, 0x7BCC,
    0x7BEB, 0x7BFE, 0x7C11, 0x7C88, 0x5D16, 0x5E74, 0x6022, 0x60B2, 0x614D, 0x6237, 0x6BEA,
    0x6D1B, 0x6E1C, 0x705C, 0x715E, 0x723A, 0x77F2, 0x7819, 0x783B, 0x7887, 0x78BB, 0x7566,
    0x765E, 0x7771, 0x77EC, 0x77EF, 0x1B9C, 0x1C28, 0x1C33, 0x1D54, 0x1D4D, 0x7CB0, 0x7CD2,
    0x7CEE, 0x7CFE, 0x7D14, 0x79D2, 0x79F3, 0x7A0F, 0x7A2B, 0x7F6C, 0x7F9B, 0x7FBF, 0x7FE1,
    0x7E6A, 0x7EBB, 0x7EE9, 0x7F27, 0x7D2C, 0x7D6C, 0x7D8C, 0x7DAC, 0x7DCE, 0x7DFD, 0x7E1F,
    0x7E43, 0x7ADE, 0x7AF7, 0x7B0D, 0x7A48, 0x7A6B, 0x7A91, 0x0DC5, 0x0E58, 0x0F72, 0x101B,
    0x1099, 0x1139, 0x11CE, 0x1270, 0x0D62, 0x0E38, 0x0F35, 0x0FDC, 0x108F, 0x110C, 0x11A1,
    0x1256, 0x656C, 0x67BC, 0x6885, 0x6A09, 0x6BC3, 0x2C7A, 0x2ED6, 0x313D, 0x3224, 0x337E,
    0x2CDB, 0x2F6D, 0x3140, 0x3227, 0x3381,
]
EFFECT_SCORES = [
    0x0120, 0x012C, 0x0136, 0x0140, 0x014A, 0x0154, 0x0160, 0x016A, 0x0174, 0x017E, 0x018A,
    0x0196, 0x01A0, 0x01A4, 0x01B2, 0x01C4, 0x01D6, 0x01E8, 0x01F2, 0x0206, 0x021A, 0x022E,
    0x023E,
]
# Ends of the score areas: variables and tables that follow them.
BOUNDARIES = [0x0248, 0x5376, 0x7998, 0x8010]

INSTRUMENT_OFFSET = 0x5376
VOICES = 0x8036
OPERATOR_TABLE = [0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21]


def half(attack, decay, sustain, release, sustaining, level, multiple, feedback=0, fm=1,
         waveform=0, tone=(0, 0, 0, 0)):
    """One operator half of an instrument (22 bytes)."""
    length, mask, pitch, step = tone
    return bytes([attack, decay, sustain, release, sustaining, 0, level, 0, waveform, multiple,
                  feedback, 0, 0, fm, length, 0]) + struct.pack("<HHH", mask, pitch, step)


# Instruments 0-3: a pure tone (silent modulator), a soft FM organ, a plucked FM voice, and a
# tone instrument whose notes the tone routines sound at random pitches.
INSTRUMENTS = [
    half(15, 0, 0, 6, 1, 0, 1) + half(15, 0, 0, 6, 1, 63, 1),
    half(12, 2, 2, 5, 1, 40, 2, feedback=3) + half(13, 1, 1, 5, 1, 63, 1),
    half(15, 4, 6, 7, 0, 44, 1, feedback=5) + half(15, 3, 5, 6, 0, 63, 1),
    half(15, 0, 0, 4, 1, 30, 1, tone=(24, 0x00FF, 0x2180, 0x0004)) + half(15, 0, 0, 4, 1, 63, 1),
]


def fnumber(note_in_octave):
    """F-number of a note of the octave that plays at block 4 (A at 440 Hz)."""
    hz = TEST_NOTE_HZ * 2 ** ((note_in_octave - 9) / 12)
    return round(hz * (1 << 16) / 49716)


def default_score(offset, room):
    """A small score that fits in `room` bytes: instrument, loudness, a note, the end."""
    instrument = offset % 3
    note = 36 + offset % 24
    if room >= 8:
        return bytes([0xF8, instrument, 0xF4, 0x74, note, 12 + offset % 12, 0, 0])
    if room >= 2:
        return bytes([note, 6])
    return b""


# Where entry code may lie: each entry up to the next entry or the image variables (0F68h).
CODE_LIMITS = sorted(set(ENTRIES + (IRQ_TEST, IRQ, 0x0F68, DATA)))


def entry_blocks(blob):
    """The (offset, code) blocks of an assembled entries file: dw offset, dw length, code."""
    blocks = []
    at = 0
    while at < len(blob):
        if at + 4 > len(blob):
            sys.exit("make_driver_image: the entries file ends inside a block header")
        offset, length = struct.unpack_from("<HH", blob, at)
        code = blob[at + 4:at + 4 + length]
        if offset not in ENTRIES + (IRQ_TEST, IRQ) or len(code) != length:
            sys.exit(f"make_driver_image: bad entry block at {at:#x} (offset {offset:#x})")
        limit = next(x for x in CODE_LIMITS if x > offset)
        if offset + length > limit:
            sys.exit(f"make_driver_image: the code of entry {offset:#x} runs past {limit:#x}")
        blocks.append((offset, code))
        at += 4 + length
    return blocks


def build_image(entries_blob=b""):
    image = bytearray(IMAGE_SIZE)

    def put8(at, v):
        image[at] = v & 0xFF

    def put16(at, v):
        image[at:at + 2] = struct.pack("<H", v & 0xFFFF)

    def put32(at, v):
        image[at:at + 4] = struct.pack("<I", v & 0xFFFFFFFF)

    # The header the game's loader reads: entry segment, need segment, need bytes, entries.
    put16(0x28, 0)
    put16(0x2A, 0)
    put16(0x2C, IMAGE_SIZE)
    for i, entry in enumerate(ENTRIES):
        put16(0x32 + 2 * i, entry)
        put8(entry, 0xCB)  # retf
    put8(IRQ_TEST, 0xCF)  # iret
    put8(IRQ, 0xCF)
    for offset, code in entry_blocks(entries_blob):
        image[offset:offset + len(code)] = code

    # The digitized-sound module's variables and tables (module offset 0).
    put16(0x48, 0)
    put16(0x4A, 0x220)
    put8(0x4C, 7)
    put8(0x4D, 1)
    put16(0x4E, 0x83)
    put16(0x50, 0x02)
    put16(0x52, 0x03)
    put16(0x54, 0x0A)
    put16(0x56, 0x0B)
    put16(0x58, 0x0C)
    put8(0x5C, 0x48)
    image[0x60:0x65] = bytes([0x80] * 5)
    image[0x7B:0x83] = bytes([0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A])
    image[0x83:0x8B] = bytes([0x00, 0x02, 0x04, 0x06, 0xC0, 0xC4, 0xC8, 0xCC])
    image[0x8B:0x93] = bytes([0x01, 0x03, 0x05, 0x07, 0xC2, 0xC6, 0xCA, 0xCE])
    put16(0x197, 0x95)
    put16(0x199, 0x95)
    for n in range(SAMPLE_COUNT):
        put32(0x19F + 8 * n, SAMPLE_LENGTH * n)
        put32(0x19F + 8 * n + 4, SAMPLE_LENGTH)

    # Driver data.
    d = DATA
    image[d + 0x50:d + 0x58] = b"EMMXXXX0"
    image[d + 0x58:d + 0x58 + len(SAMPLES_NAME)] = SAMPLES_NAME
    put16(d + 0xA0, 1)  # digitized sound unavailable until init says otherwise
    for ch in range(9):
        put16(d + 0xA2 + 2 * ch, VOICES + 44 * ch)
    put8(d + 0x24D, 0xFF)
    for p in range(128):
        put8(d + 0x250 + p, max(0, p - 64) // 2)
    for k in range(12):
        put16(d + 0x2D2 + 2 * k, fnumber(k))
    for ch in range(9):
        first = (ch // 3) * 6 + ch % 3
        put8(d + 0x2EE + 2 * ch, first)
        put8(d + 0x2EF + 2 * ch, first + 3)
    image[d + 0x300:d + 0x300 + len(OPERATOR_TABLE)] = bytes(OPERATOR_TABLE)
    for i, instrument in enumerate(INSTRUMENTS):
        at = d + INSTRUMENT_OFFSET + 44 * i
        image[at:at + 44] = instrument

    # The end score that stopped and faded voices continue with: a note of duration 0.
    image[d + 0x00FE:d + 0x0100] = bytes([0, 0])

    scores = sorted(set(MUSIC_SCORES + EFFECT_SCORES))
    limits = sorted(set(scores + BOUNDARIES))
    for offset in scores:
        following = next(x for x in limits if x > offset)
        score = default_score(offset, following - offset)
        image[d + offset:d + offset + len(score)] = score

    # Music 32: voice 0 holds the test note on the pure tone; the others rest.
    image[d + 0x0AA2:d + 0x0AA2 + 8] = bytes([0xF8, 0, 0xF4, 0x7E, TEST_NOTE, 200, 0, 0])
    for offset in (0x0B36, 0x0C42, 0x0C4F, 0x0C6B, 0x0C87):
        image[d + offset:d + offset + 4] = bytes([0, 200, 0, 0])
    # Piece 60: three scores whose second byte the piece sets, and a rest.
    for i in range(3):
        at = d + 0x7998 + 7 * i
        image[at:at + 7] = bytes([48 + 4 * i, 14, 0, 0, 0, 0, 0])
    image[d + 0x79AA:d + 0x79AA + 4] = bytes([0, 30, 0, 0])
    return bytes(image)


def mz_file(image):
    """An MZ file of the image: three header paragraphs, relocations at 0000:0028 and 002A."""
    header = bytearray(48)
    total = len(header) + len(image)
    header[0:2] = b"MZ"
    struct.pack_into("<HHHH", header, 2, total % 512, (total + 511) // 512, 2, 3)
    struct.pack_into("<H", header, 0x18, 0x1C)
    struct.pack_into("<HH", header, 0x1C, 0x28, 0)
    struct.pack_into("<HH", header, 0x20, 0x2A, 0)
    return bytes(header) + image


def samples():
    """35 samples of 2000 unsigned bytes: sample n is a tone of 300 + 40n Hz."""
    out = bytearray()
    for n in range(SAMPLE_COUNT):
        hz = 300 + 40 * n
        for i in range(SAMPLE_LENGTH):
            out.append(128 + round(100 * math.sin(2 * math.pi * hz * i / SAMPLE_RATE)))
    return bytes(out)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("make_driver_image: usage: make_driver_image.py OUTPUT_FOLDER [ENTRIES_BIN]")
    folder = Path(sys.argv[1])
    entries_blob = Path(sys.argv[2]).read_bytes() if len(sys.argv) == 3 else b""
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "ASOUND.NVT").write_bytes(mz_file(build_image(entries_blob)))
    (folder / "DIGI.NVT").write_bytes(samples())


if __name__ == "__main__":
    main()
