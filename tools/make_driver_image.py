#!/usr/bin/env python3
"""Writes the project's own sound-driver images and their samples file.

The image is an MZ file whose layout is the one the AdLib driver routines read (image
variables, the digitized-sound module at image offset 0, the driver data from 3C00h on with
its tables, instruments and small scores at the offsets the start lists and effects name).
Its entry points hold a far return (the interrupt entries an interrupt return): the routines
run natively once a test registers the image's record. Given ENTRIES_BIN (tools/driver_entries.asm
assembled by nasm), the entries it holds get its x86 code instead, so that the verifier can
compare them with the native routines. The samples file holds 35 8-bit unsigned samples of 2000
bytes each (70,000 bytes in all).

The PAS-layout image (PSOUND.NVT) and the Roland- and General-MIDI-layout images (RSOUND.NVT,
GSOUND.NVT) are made the same way at the offsets those drivers' routines read: their own
scores, instruments, voice tables, command tables, set-up and byte lists; their entries hold a
far return (or an interrupt return) only.

Usage: make_driver_image.py OUTPUT_FOLDER [ENTRIES_BIN]
writes ASOUND.NVT, PSOUND.NVT, RSOUND.NVT, GSOUND.NVT and DIGI.NVT in OUTPUT_FOLDER.
"""

import math
import struct
import sys
from pathlib import Path

import tool_options

USAGE = """usage: make_driver_image.py OUTPUT_FOLDER [ENTRIES_BIN]
Writes the project's own sound-driver images ASOUND.NVT, PSOUND.NVT, RSOUND.NVT and GSOUND.NVT
and their samples file DIGI.NVT into OUTPUT_FOLDER (made when missing). ENTRIES_BIN,
tools/driver_entries.asm assembled by nasm, gives entries of ASOUND.NVT their x86 code."""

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


def put_digi_module(image, module):
    """The digitized-sound module's variables and tables at the image offset `module` (the
    sample table lies below DB6h, so the sample-module offset does not matter here)."""

    def put8(at, v):
        image[module + at] = v & 0xFF

    def put16(at, v):
        image[module + at:module + at + 2] = struct.pack("<H", v & 0xFFFF)

    def put32(at, v):
        image[module + at:module + at + 4] = struct.pack("<I", v & 0xFFFFFFFF)

    def put_bytes(at, values):
        image[module + at:module + at + len(values)] = bytes(values)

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
    put_bytes(0x60, [0x80] * 5)
    put_bytes(0x7B, [0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A])
    put_bytes(0x83, [0x00, 0x02, 0x04, 0x06, 0xC0, 0xC4, 0xC8, 0xCC])
    put_bytes(0x8B, [0x01, 0x03, 0x05, 0x07, 0xC2, 0xC6, 0xCA, 0xCE])
    put16(0x197, 0x95)
    put16(0x199, 0x95)
    for n in range(SAMPLE_COUNT):
        put32(0x19F + 8 * n, SAMPLE_LENGTH * n)
        put32(0x19F + 8 * n + 4, SAMPLE_LENGTH)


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
    put_digi_module(image, 0)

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


# ---- The PAS-layout image -----------------------------------------------------------------------

PAS_DATA = 0x3480
PAS_IMAGE_SIZE = 0xBB80  # at least data offset + 8700h
PAS_ENTRIES = (0x0AC3, 0x0B18, 0x0BBC, 0x0BF9, 0x0C0D)
PAS_DIGI_MODULE = 0x1E04
PAS_MODULE_DATA = 0x108E
PAS_VOICES = [0x8784 + 50 * v for v in range(8)] + [0x8916]
# Voices 0-2 are four-operator voices of the first bank, 3-5 of the second, 6-8 two-operator
# voices on both banks (their pan sets the left and right levels).
PAS_SELECTORS = [1, 1, 1, 2, 2, 2, 3, 3, 3]
PAS_CHANNELS = [0, 1, 2, 0, 1, 2, 6, 7, 8]
PAS_OPERATORS = [[c, c + 3, c + 8, c + 11] for c in (0, 1, 2)] * 2 + [
    [0x10, 0x13, 0, 0], [0x11, 0x14, 0, 0], [0x12, 0x15, 0, 0]]
# The level registers that pause and resume rewrite.
PAS_LEVEL_REGISTERS = list(range(0x40, 0x46)) + list(range(0x48, 0x4E)) + list(range(0x50, 0x56))
PAS_INSTRUMENT_OFFSET = 0x031E
PAS_END_SCORE = 0x01CC
# Score offsets that the start lists and effects name, and the pieces 52, 60 and 8026h.
PAS_MUSIC_SCORES = [
    0x1122, 0x1145, 0x1167, 0x118A, 0x1224, 0x1233, 0x13A6, 0x13C4, 0x13E4, 0x143C, 0x1586,
    0x1699, 0x18D9, 0x19DF, 0x1AB7, 0x1D1E, 0x1D81, 0x1E0F, 0x1E2F, 0x1ECF, 0x1EDF, 0x1F4C,
    0x1F8C, 0x2005, 0x2015, 0x208E, 0x20BF, 0x213B, 0x216C, 0x21E3, 0x21FB, 0x2392, 0x2399,
    0x23A4, 0x24D0, 0x2581, 0x2716, 0x271B, 0x29C8, 0x2A3A, 0x2B78, 0x2C10, 0x2D8E, 0x2F5C,
    0x2FEE, 0x308B, 0x3177, 0x3496, 0x36DF, 0x37A8, 0x392C, 0x3AF4, 0x3BA9, 0x3BCC, 0x3BE3,
    0x3BF7, 0x3C11, 0x3C66, 0x3C6D, 0x3C7A, 0x3D0A, 0x3E29, 0x3EC2, 0x3ECF, 0x3EDE, 0x3EED,
    0x3F90, 0x40E6, 0x40F1, 0x4113, 0x411E, 0x4138, 0x4237, 0x48D8, 0x48E5, 0x48F2, 0x495B,
    0x4A96, 0x4A98, 0x4D68, 0x4D73, 0x4D80, 0x4EC1, 0x4FB9, 0x5182, 0x518D, 0x52AA, 0x533A,
    0x538D, 0x53A8, 0x5406, 0x55F1, 0x5694, 0x5893, 0x5896, 0x59CA, 0x59CD, 0x5B22, 0x5B25,
    0x5D0C, 0x5D3E, 0x5E16, 0x6194, 0x62CB, 0x6358, 0x6630, 0x663B, 0x693C, 0x6947, 0x6A56,
    0x6AAE, 0x6B12, 0x6B42, 0x6B78, 0x6C05, 0x6C0A, 0x6C0C, 0x6C28, 0x6C2F, 0x6C53, 0x6C6B,
    0x6C7B, 0x6C93, 0x6CAE, 0x6CB9, 0x6CC4, 0x6CCF, 0x6DCF, 0x6F2A, 0x6F35, 0x6F40, 0x6F4B,
    0x7039, 0x7176, 0x718B, 0x71B9, 0x71C4, 0x71DF, 0x7496, 0x74A1, 0x74AC, 0x74B7, 0x758D,
    0x76B4, 0x76D5, 0x76EF, 0x7709, 0x7722, 0x7745, 0x775F, 0x7779, 0x7792, 0x77BF, 0x77D9,
    0x77F3, 0x780C, 0x783F, 0x785B, 0x787D, 0x78A6, 0x78C7, 0x78E3, 0x78FC, 0x79FC, 0x7B11,
    0x7B8A, 0x7BB2, 0x7BE0, 0x7C0E, 0x7CAF, 0x7D0D, 0x7D18, 0x7DF6, 0x7EF6, 0x7F84, 0x7F91,
    0x81E0, 0x8272, 0x8328, 0x859E, 0x85C9, 0x85EF, 0x863F, 0x8677,
]
PAS_EFFECT_SCORES = [
    0x01DC, 0x01E8, 0x01F2, 0x01FE, 0x020A, 0x0216, 0x0222, 0x022E, 0x023A, 0x0246, 0x0252,
    0x025E, 0x026A, 0x0278, 0x028A, 0x029E, 0x02B2, 0x02C4, 0x02D6, 0x02E8, 0x02F8, 0x0302,
    0x0316,
]
GM_SCORES = [
    0x0100, 0x0175, 0x0180, 0x018F, 0x019E, 0x03EE, 0x0401, 0x042F, 0x043A, 0x0459, 0x07CC,
    0x08B3, 0x08BE, 0x08CD, 0x08DC, 0x0B14, 0x0BFD, 0x0C08, 0x0C17, 0x0C26, 0x0F44, 0x10C5,
    0x10D0, 0x10DF, 0x10EE, 0x12C4, 0x12E4, 0x1384, 0x138F, 0x1421, 0x142E, 0x14E7, 0x1638,
    0x169E, 0x16A9, 0x16B8, 0x16C7, 0x1848, 0x1B8A, 0x1C3E, 0x1C49, 0x1C58, 0x1C67, 0x1EDC,
    0x1F70, 0x1F7B, 0x1F8A, 0x1F99, 0x2274, 0x2310, 0x234C, 0x242A, 0x2A47, 0x2AE8, 0x2B82,
    0x2E5E, 0x2EC1, 0x30EC, 0x3169, 0x3432, 0x3435, 0x354C, 0x354F, 0x36A6, 0x36A9, 0x380C,
    0x3860, 0x3B5D, 0x3B66, 0x3C64, 0x3CFC, 0x3E89, 0x3EA7, 0x3EC5, 0x3F3E, 0x3FA3, 0x4104,
    0x4126, 0x4271, 0x42D6, 0x433E, 0x43A5, 0x4419, 0x4425, 0x4496, 0x44C5, 0x4537, 0x4566,
    0x4603, 0x461F, 0x46D8, 0x4864, 0x4871, 0x499C, 0x4A98, 0x4AA1, 0x4B8D, 0x4C1D, 0x4C73,
    0x4C90, 0x4C9E, 0x4F11, 0x4F81, 0x50CE, 0x512E, 0x532D, 0x53B1, 0x5467, 0x5612, 0x56B6,
    0x571E, 0x572B, 0x5807, 0x5909, 0x599E, 0x59A9, 0x5A68, 0x5B1C, 0x5C3C, 0x5CEC, 0x5CF5,
    0x5D85, 0x5D8C, 0x5D90, 0x5DAE, 0x5DD9, 0x5DFF, 0x5E4F, 0x5E87, 0x5F64, 0x6060, 0x6179,
    0x61F4, 0x6451, 0x651C, 0x6838, 0x6994, 0x6B34, 0x6BC2, 0x6C5D, 0x6D45, 0x707C, 0x719E,
    0x729A, 0x74D1, 0x755F, 0x75EF, 0x77F6, 0x781F, 0x7836, 0x7886, 0x7937, 0x7958, 0x796B,
    0x797E, 0x79D6, 0x79FB, 0x7A48, 0x7A6E, 0x7A88, 0x7AA0, 0x7AC7, 0x7B24, 0x7B77, 0x7BA5,
    0x7BE3, 0x7C2A, 0x7C69, 0x7C8D, 0x7CB1, 0x7CDA, 0x7D0D, 0x7D31, 0x7D57, 0x7D82, 0x7DB5,
    0x7DDD, 0x7E03, 0x7E32, 0x7E54, 0x7E7A, 0x7E94, 0x7EAA, 0x7EB6, 0x7EC2, 0x7ED4, 0x7EF0,
    0x7F0C, 0x7F1A, 0x7F24, 0x7F30, 0x7F3C, 0x7F4F, 0x7F62, 0x7F80, 0x7FAC, 0x7FCA, 0x7FEA,
    0x7FFA, 0x800A, 0x803C, 0x805E,
]
ROLAND_SCORES = [
    0x0924, 0x09B8, 0x0B83, 0x0B8C, 0x0BA6, 0x0BC0, 0x0C58, 0x0C64, 0x0ECD, 0x0EF1, 0x104B,
    0x10D6, 0x11ED, 0x127B, 0x12CD, 0x12EA, 0x134B, 0x1576, 0x15F2, 0x17A9, 0x17AC, 0x18DC,
    0x18DF, 0x1A34, 0x1A37, 0x1C64, 0x1C98, 0x1D76, 0x1E68, 0x1F07, 0x1F9F, 0x24B2, 0x24BB,
    0x2644, 0x264B, 0x2792, 0x2821, 0x2826, 0x2828, 0x2844, 0x2965, 0x29E6, 0x2A98, 0x2CAC,
    0x2E36, 0x2E3F, 0x2F68, 0x307E, 0x3120, 0x3186, 0x3191, 0x326B, 0x336B, 0x33EE, 0x34EC,
    0x34F5, 0x369D, 0x36A6, 0x3790, 0x3799, 0x3862, 0x38F0, 0x3901, 0x392D, 0x3936, 0x3951,
    0x3958, 0x3BFA, 0x3C67, 0x3C70, 0x3C74, 0x3E04, 0x3EA1, 0x3EAA, 0x4048, 0x404F, 0x405A,
    0x4104, 0x41D1, 0x41DC, 0x41E0, 0x4340, 0x4362, 0x436D, 0x4383, 0x4387, 0x4486, 0x4BE2,
    0x4C49, 0x4C52, 0x4C56, 0x4D91, 0x5060, 0x5100, 0x5109, 0x5195, 0x5199, 0x520F, 0x5336,
    0x53EB, 0x54E1, 0x55AC, 0x560F, 0x56F0, 0x5712, 0x589D, 0x58D5, 0x593D, 0x597A, 0x59EE,
    0x59FA, 0x5A6B, 0x5A9A, 0x5B0C, 0x5B3B, 0x5BD3, 0x5BEF, 0x5CA6, 0x5DFB, 0x5F96, 0x601F,
    0x60B5, 0x6198, 0x64CE, 0x65FF, 0x6700, 0x6938, 0x69B4, 0x6A32, 0x6C04, 0x6E5B, 0x6F24,
    0x723C, 0x7334, 0x7447, 0x74C0, 0x74E7, 0x7509, 0x7555, 0x7589, 0x7666, 0x768B, 0x76EF,
    0x771B, 0x777C, 0x779F, 0x77EA, 0x7836, 0x785D, 0x7874, 0x7922, 0x7943, 0x7954, 0x7969,
    0x79BA, 0x79DC, 0x79F6, 0x7A0C, 0x7A31, 0x7A4E, 0x7A7B, 0x7A9B, 0x7ABD, 0x7AE4, 0x7B35,
    0x7B61, 0x7B9D, 0x7BE0, 0x7C19, 0x7C39, 0x7C59, 0x7C7E, 0x7CAD, 0x7CD1, 0x7CF3, 0x7D1E,
    0x7EC3, 0x7ECA, 0x7ED5, 0x7F82, 0x7F8C, 0x7F96, 0x7FA4, 0x7FB2, 0x7FC0, 0x7FD2, 0x7FDC,
    0x7FE4, 0x7FF0, 0x7FFA, 0x8008, 0x8016, 0x8022, 0x8030, 0x803C, 0x807F, 0x80A1, 0x80AF,
    0x80B9, 0x80C3, 0x80EC, 0x8104,
]
PAS_PIECE_60_SCORES = [0x1CE6, 0x1CED, 0x1CF4, 0x1CF6]
PAS_BOUNDARIES = [0x031E, 0x041E, 0x1CFA, 0x8760]


def pas_operator(attack, decay, sustain, release, level, multiple, feedback=0, connection=0):
    """One operator of a PAS instrument (14 bytes)."""
    return bytes([attack, decay, sustain, release, 1, 0, level, 0, 0, multiple, feedback, 0, 0,
                  connection])


# Instruments 0-2: a pure tone whose first operator pair sounds its second operator alone
# (algorithm 0), a soft two-operator voice (algorithm 1) and a brighter one with feedback.
PAS_INSTRUMENTS = [
    pas_operator(15, 0, 0, 6, 0, 1) + pas_operator(15, 0, 0, 6, 63, 1)
    + pas_operator(15, 0, 0, 6, 0, 1) + pas_operator(15, 0, 0, 6, 40, 1) + bytes(8),
    pas_operator(15, 0, 0, 6, 20, 2, connection=1) + pas_operator(15, 0, 0, 6, 63, 1)
    + bytes(28) + bytes(8),
    pas_operator(14, 3, 4, 6, 36, 1, feedback=5, connection=1) + pas_operator(15, 2, 3, 6, 60, 1)
    + bytes(28) + bytes(8),
]


def loader_header(image, size, entries):
    """The header the game's loader reads: entry segment, need segment, need bytes, entries."""
    image[0x28:0x2E] = struct.pack("<HHH", 0, 0, size)
    for i, entry in enumerate(entries):
        image[0x32 + 2 * i:0x34 + 2 * i] = struct.pack("<H", entry)
        image[entry] = 0xCB  # retf


def put_scores(image, data, scores, boundaries, make):
    """A small score at every offset, cut to the room before the next one."""
    scores = sorted(set(scores))
    limits = sorted(set(scores + boundaries))
    for offset in scores:
        following = next(x for x in limits if x > offset)
        score = make(offset, following - offset)
        image[data + offset:data + offset + len(score)] = score


def build_pas_image():
    image = bytearray(PAS_IMAGE_SIZE)
    d = PAS_DATA

    def put16(at, v):
        image[at:at + 2] = struct.pack("<H", v & 0xFFFF)

    loader_header(image, PAS_IMAGE_SIZE, PAS_ENTRIES)
    image[PAS_DIGI_MODULE + IRQ_TEST] = 0xCF
    image[PAS_DIGI_MODULE + IRQ] = 0xCF
    put_digi_module(image, PAS_DIGI_MODULE)
    put16(0x005B, 0x388)
    image[0x08F5] = 1  # stop-fade period
    m = d + PAS_MODULE_DATA
    image[m + 0x50:m + 0x58] = b"EMMXXXX0"
    image[m + 0x58:m + 0x58 + len(SAMPLES_NAME)] = SAMPLES_NAME
    put16(d + 0x5A, 1)  # digitized sound unavailable until init says otherwise
    for w in range(9):
        put16(d + 0x5F + 2 * w, PAS_VOICES[w])
    image[d + 0x69:d + 0x69 + 18] = bytes(PAS_LEVEL_REGISTERS)
    for p in range(128):
        image[d + 0xF6 + p] = max(0, p - 64) // 2
    for k in range(12):
        put16(d + 0x176 + 2 * k, fnumber(k))
    image[d + 0x192:d + 0x192 + 9] = bytes(PAS_SELECTORS)
    image[d + 0x19C:d + 0x19C + 9] = bytes(PAS_CHANNELS)
    image[d + 0x1A6:d + 0x1A6 + 36] = bytes(sum(PAS_OPERATORS, []))
    image[d + 0x1CA] = 0xFF
    image[d + PAS_END_SCORE:d + PAS_END_SCORE + 2] = bytes([0, 0])
    for i, instrument in enumerate(PAS_INSTRUMENTS):
        at = d + PAS_INSTRUMENT_OFFSET + 64 * i
        image[at:at + 64] = instrument
    put_scores(image, d, PAS_MUSIC_SCORES + PAS_EFFECT_SCORES + PAS_PIECE_60_SCORES,
               PAS_BOUNDARIES, default_score)
    # Music 32: voice 0 holds the test note on the pure tone; the others rest.
    image[d + 0x118A:d + 0x118A + 8] = bytes([0xF8, 0, 0xF4, 0x7E, TEST_NOTE, 200, 0, 0])
    for offset in (0x1233, 0x1224, 0x13A6, 0x13C4, 0x13E4):
        image[d + offset:d + offset + 4] = bytes([0, 200, 0, 0])
    return bytes(image)


# ---- The MIDI-layout images ---------------------------------------------------------------------

# Per driver: data offset, image size, entries, the MPU interrupt entry, the digitized module,
# its block of names, command tables and limits (image), the routine offsets of the routine
# table, the piece keys the commands name, and the end score.
MIDI_LAYOUTS = {
    "G": dict(data=0x3220, size=0xB220, entries=(0x1958, 0x19BC, 0x1A33, 0x1A97, 0x1AAB),
              extra=(0x136E,), digi=0x1ADC, names=0x52, status=0x7C, header=0x90,
              tables=(0x2A5C, 0x2A6E, 0x2AB6, 0x2AC4), limits=(0x3318, 0x331A, 0x331E, 0x331C),
              indirect=0x2B02, end=0x8080, scores=GM_SCORES, boundaries=[0x8080, 0x8090],
              control=(0x2A12, 0x190F, 0x18CF, 0x167A, 0x1912, 0x166A, 0x13A7, 0x1403, 0x145B),
              special=(0x2CAC, 0x2D66, 0x2DBC, 0x300E, 0x2F32),
              random=(0x7AE6, 0x7AED, 0x7AF4, 0x7AF8), first_note=0xBB),
    "R": dict(data=0x3330, size=0xB330, entries=(0x0969, 0x09C6, 0x0A3D, 0x0A9D, 0x0AB1),
              extra=(), digi=0x1B62, names=0x882, status=0x50, header=0x65,
              tables=(0x2AFD, 0x2B0F, 0x2B53, 0x2B63), limits=(0x3C4C, 0x3C4E, 0x3C50, 0x3C52),
              indirect=0x316A, end=0x7F80, scores=ROLAND_SCORES, boundaries=[0x7F80, 0x8120],
              control=(0x2AEF, 0x08A8, 0x0864, 0x0661, 0x08AB, 0x06B8, 0x039D, 0x03F9, 0x0451),
              special=(0x2C08, 0x2EC8, 0x2F1F, 0x3236, 0x308E, 0x30C8, 0x30FE, 0x3134),
              random=(0x8046, 0x804D, 0x8054, 0x8058), first_note=0xBE),
}
# The music records (keys) commands 32-63 start, and the effect records of commands 64-93.
GM_MUSIC_KEYS = [0x2B16, 0x2B38, 0x2B5A, 0x2B7C, 0x2BA4, 0x2BCC, 0x2BF4, 0x2C1C, 0x2C3E, 0x2C84,
                 0x2D28, 0x2D44, 0x2E12, 0x2E2E, 0x2E50, 0x2E72, 0x2E8E, 0x2EB6, 0x2ED8, 0x2EFA,
                 0x2F1C, 0x2F50, 0x2F78, 0x2FA0, 0x2FB0, 0x2FBA, 0x2FDC, 0x2FEC, 0x3054, 0x3070,
                 0x308C, 0x30A8]
GM_EFFECT_KEYS = [0x30D4, 0x30E6, 0x30F8, 0x310A, 0x311C, 0x312E, 0x3140, 0x314C, 0x3152, 0x3158,
                  0x316A, 0x317C, 0x318E, 0x31A0, 0x31AC, 0x31BF, 0x31D8, 0x31EB, 0x31F2, 0x31F9,
                  0x3200, 0x3207, 0x320E, 0x3215]
ROLAND_MUSIC_KEYS = [0x2BA2, 0x2BCA, 0x2BEC, 0x2CAA, 0x2CD2, 0x2CEE, 0x2D0A, 0x2D36, 0x2D52,
                     0x2D7A, 0x2D9C, 0x2DB8, 0x2DE0, 0x2DFC, 0x2E24, 0x2E40, 0x2E68, 0x2E8A,
                     0x2EB2, 0x2F66, 0x2F8E, 0x2FB6, 0x2FCC, 0x2FE2, 0x3004, 0x3020, 0x3030,
                     0x303A, 0x304A, 0x306C, 0x317E, 0x2C48]
ROLAND_EFFECT_KEYS = [0x319A, 0x31A0, 0x31A6, 0x31B2, 0x31BE, 0x31CA, 0x31D6, 0x31E8, 0x31FA,
                      0x3206, 0x3218, 0x322A, 0x3278, 0x3280, 0x3287, 0x3293, 0x329B, 0x32A3,
                      0x32AF, 0x32C1, 0x32C8, 0x32CF, 0x32D6, 0x32E2, 0x32E9, 0x32F0, 0x32F7,
                      0x32FD, 0x3304, 0x330B]


def midi_score(first_note):
    def make(offset, room):
        """A small score: program, velocity, a note, the end (note 0, length 0)."""
        note = 36 + offset % 24
        assert note < first_note
        if room >= 8:
            return bytes([0xF8, offset % 8, 0xF4, 0x64, note, 12 + offset % 12, 0, 0])
        if room >= 4:
            return bytes([note, 6, 0, 0])
        if room >= 2:
            return bytes([0, 0])
        return b""
    return make


def build_midi_image(letter):
    lay = MIDI_LAYOUTS[letter]
    image = bytearray(lay["size"])
    d = lay["data"]

    def put16(at, v):
        image[at:at + 2] = struct.pack("<H", v & 0xFFFF)

    def put_words(at, words):
        for i, w in enumerate(words):
            put16(at + 2 * i, w)

    loader_header(image, lay["size"], lay["entries"])
    for at in lay["extra"] + (lay["digi"] + IRQ_TEST, lay["digi"] + IRQ):
        image[at] = 0xCF  # iret
    put_digi_module(image, lay["digi"])
    m = d + lay["names"]
    image[m + 0x50:m + 0x58] = b"EMMXXXX0"
    image[m + 0x58:m + 0x58 + len(SAMPLES_NAME)] = SAMPLES_NAME
    put16(d + lay["status"], 1)  # digitized sound unavailable until init says otherwise
    gm = letter == "G"
    # Command tables: 0-8 the control routines, 32-63 music, 8020h on the special starts,
    # 64-93 the effects (records kept for both drivers).
    music = GM_MUSIC_KEYS if gm else ROLAND_MUSIC_KEYS
    effects = GM_EFFECT_KEYS if gm else ROLAND_EFFECT_KEYS
    effects = (effects * 2)[:30]
    put_words(lay["tables"][0], lay["control"])
    put_words(lay["tables"][1], music)
    put_words(lay["tables"][2], lay["special"])
    put_words(lay["tables"][3], effects)
    put_words(lay["limits"][0], [len(lay["control"]) - 1])
    put_words(lay["limits"][1], [63])
    put_words(lay["limits"][2], [0x8020 + len(lay["special"]) - 1])
    put_words(lay["limits"][3], [64 + len(effects) - 1])
    # The indirect score call's table: the first music records.
    put_words(lay["indirect"], music[:8])
    # System-exclusive header, and for the Roland driver its reverb message and set-up lists.
    header = [0xF0, 0x41, 0x10, 0x16, 0x12] if not gm else [0xF0, 0x7F, 0x7F, 0x04, 0x01]
    image[d + lay["header"]:d + lay["header"] + len(header) + 1] = bytes(header + [0xFF])
    if not gm:
        image[d + 0x6B:d + 0x72] = bytes([0x10, 0x00, 0x01, 0, 0, 0, 0xFF])
        setup = [0x10, 0x00, 0x16, 0x02, 0x04, 0x04, 0xFF, 0x10, 0x00, 0x04, 0x01, 0xFF, 0xFF]
        image[d + 0x84:d + 0x84 + len(setup)] = bytes(setup)
    image[d + lay["end"]:d + lay["end"] + 2] = bytes([0, 0])
    put_scores(image, d, list(lay["scores"]) + list(lay["random"]), lay["boundaries"],
               midi_score(lay["first_note"]))
    # The random piece's three short scores (their second byte is set) and a rest.
    for at in lay["random"][:3]:
        image[d + at:d + at + 4] = bytes([48, 14, 0, 0])
    image[d + lay["random"][3]:d + lay["random"][3] + 4] = bytes([0, 30, 0, 0])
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
    status = tool_options.answer("make_driver_image.py", sys.argv[1:], USAGE)
    if status is not None:
        sys.exit(status)
    if len(sys.argv) not in (2, 3):
        sys.exit("make_driver_image: usage: make_driver_image.py OUTPUT_FOLDER [ENTRIES_BIN]")
    folder = Path(sys.argv[1])
    entries_blob = Path(sys.argv[2]).read_bytes() if len(sys.argv) == 3 else b""
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "ASOUND.NVT").write_bytes(mz_file(build_image(entries_blob)))
    (folder / "DIGI.NVT").write_bytes(samples())
    (folder / "PSOUND.NVT").write_bytes(mz_file(build_pas_image()))
    (folder / "RSOUND.NVT").write_bytes(mz_file(build_midi_image("R")))
    (folder / "GSOUND.NVT").write_bytes(mz_file(build_midi_image("G")))


if __name__ == "__main__":
    main()
