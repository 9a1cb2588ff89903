#!/usr/bin/env python3
"""Writes a DOS program in the game program's shape, for the loader's tests.

usage: make_dos_program.py LAYOUT.json OUTPUT.EXE

The layout (every key optional):
  "module_size":   bytes of the load module (default 0x800; grown to hold what is placed)
  "header_paragraphs": MZ header size (default: just enough for the relocation table)
  "ss", "sp", "cs", "ip": the header's initial registers (default 0, 0x400, 0, 0)
  "relocations":   [[offset, segment, value], ...] relocated words of the load module and the
                   value stored there before relocation
  "words":         [[offset, value], ...] further words of the load module
  "bytes":         [[offset, "hex bytes"], ...]
  "directory":     offset of the overlay directory in the load module, or null for none
                   (default 0x100); it always gets at least six entries so that its numbers
                   2 to 7 are there
  "overlays":      [{"paragraphs": n, "fill": byte, "relocations": [[offset, segment, value]],
                     "units": m (4-byte units before the relocations), "header_paragraphs": h,
                     "number": override of the directory's number word,
                     "header_offset": override of the directory's file offset}, ...]
                   (default: six overlays of two paragraphs filled with their number)
  "stubs":         [{"offset": s, "kind": 0xAB or 0x91, "size": 12 or 14, "overlay": k,
                     "flags": top two bits of the number word, "delta": segment delta,
                     "target": [segment, offset]}, ...]
  "last_page_zero": true to pad the image to whole pages (last-page count 0)
  "truncate":      cut the file to this many bytes at the end

Overlays are appended after the image, each as its own header (relocations included) followed
by its code.
"""
import json
import sys

import tool_options

USAGE = """usage: make_dos_program.py LAYOUT.json OUTPUT.EXE
Writes a DOS program in the game program's shape, with overlays and stubs, as the JSON layout
says (the loader's tests use it); the layout's keys are listed at the top of this tool."""


def put16(buf, at, value):
    buf[at:at + 2] = (value & 0xFFFF).to_bytes(2, "little")


def put32(buf, at, value):
    buf[at:at + 4] = (value & 0xFFFFFFFF).to_bytes(4, "little")


def ensure(buf, size):
    if len(buf) < size:
        buf.extend(bytes(size - len(buf)))


def build(layout):
    module = bytearray(layout.get("module_size", 0x800))
    relocations = layout.get("relocations", [])
    for offset, segment, value in relocations:
        at = segment * 16 + offset
        ensure(module, at + 2)
        put16(module, at, value)
    for offset, value in layout.get("words", []):
        ensure(module, offset + 2)
        put16(module, offset, value)
    for offset, hex_bytes in layout.get("bytes", []):
        data = bytes.fromhex(hex_bytes)
        ensure(module, offset + len(data))
        module[offset:offset + len(data)] = data

    for stub in layout.get("stubs", []):
        s = stub["offset"]
        size = stub.get("size", 12)
        ensure(module, s + size)
        seg, off = stub.get("target", [0, 0])
        number = (stub.get("overlay", 0) & 0x3FFF) | ((stub.get("flags", 0) & 3) << 14)
        module[s:s + 6] = bytes([0x9A, stub.get("kind", 0xAB), 0x0D, 0x0D, 0x11, 0xEA])
        put16(module, s + 6, off)
        put16(module, s + 8, seg)
        put16(module, s + 10, number)
        if size == 14:
            put16(module, s + 12, stub.get("delta", 0))

    directory = layout.get("directory", 0x100)
    overlays = layout.get("overlays")
    if overlays is None:
        overlays = [{"paragraphs": 2, "fill": i + 1} for i in range(6)]
    if directory is not None:
        ensure(module, directory + 32 * max(6, len(overlays)))

    header_paragraphs = layout.get("header_paragraphs")
    if header_paragraphs is None:
        header_paragraphs = (0x1C + 4 * len(relocations) + 15) // 16
    header = bytearray(header_paragraphs * 16)
    if len(header) < 0x1C + 4 * len(relocations):
        raise SystemExit("make_dos_program: the header is too small for the relocation table")
    image_length = len(header) + len(module)
    if layout.get("last_page_zero"):
        pad = -image_length % 512
        module.extend(bytes(pad))
        image_length += pad

    # Overlays after the image; their file offsets go into the directory.
    tail = bytearray()
    for i, overlay in enumerate(overlays):
        g = image_length + len(tail)
        units = overlay.get("units", 0)
        relocs = overlay.get("relocations", [])
        needed = (16 + 4 * units + 4 * len(relocs) + 15) // 16
        h = max(overlay.get("header_paragraphs", needed), needed)
        head = bytearray(h * 16)
        head[0:2] = b"MZ"
        put16(head, 2, h)
        put16(head, 6, units)
        put16(head, 8, len(relocs))
        code = bytearray([overlay.get("fill", 0) & 0xFF]) * (overlay["paragraphs"] * 16)
        for j, (offset, segment, value) in enumerate(relocs):
            at = 16 + 4 * units + 4 * j
            put16(head, at, offset)
            put16(head, at + 2, segment)
            place = segment * 16 + offset
            if place + 2 <= len(code):
                put16(code, place, value)
        tail += head + code
        if directory is not None:
            e = directory + 32 * i
            put16(module, e + 4, overlay["paragraphs"])
            put32(module, e + 8, overlay.get("header_offset", g))
            put16(module, e + 14, overlay.get("number", i + 2))
    if directory is not None:
        for i in range(len(overlays), 6):
            put16(module, directory + 32 * i + 14, i + 2)

    put16(header, 0, 0x5A4D)
    last = image_length % 512
    put16(header, 2, last)
    put16(header, 4, (image_length + 511) // 512)
    put16(header, 6, len(relocations))
    put16(header, 8, header_paragraphs)
    put16(header, 0x0E, layout.get("ss", 0))
    put16(header, 0x10, layout.get("sp", 0x400))
    put16(header, 0x14, layout.get("ip", 0))
    put16(header, 0x16, layout.get("cs", 0))
    put16(header, 0x18, 0x1C)
    for j, (offset, segment, _value) in enumerate(relocations):
        put16(header, 0x1C + 4 * j, offset)
        put16(header, 0x1C + 4 * j + 2, segment)

    data = bytes(header) + bytes(module) + bytes(tail)
    if "truncate" in layout:
        data = data[:layout["truncate"]]
    return data


def main(argv):
    status = tool_options.answer("make_dos_program.py", argv[1:], USAGE)
    if status is not None:
        return status
    if len(argv) != 3:
        print(USAGE.partition("\n")[0], file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        layout = json.load(f)
    data = build(layout)
    with open(argv[2], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
