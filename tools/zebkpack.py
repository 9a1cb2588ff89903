#!/usr/bin/env python3
"""ZEBKPACK packed files: the game's container for sprite sheets, fonts and pictures.

Layout (little-endian):
  +0    14  magic "ZEBKPACK 2.0", 1Ah, 00h
  +14    2  item count, 1 to 16 for a file the game can read
  +16  160  16 entries of 10 bytes: u8 method (0 stored, 1 FAB), u8 second compression byte,
            u32 size (unpacked), u32 packed size; slots beyond the count are zero
  +176      the items' packed bytes, one after the other, no gaps

As a module:
  write(items) -> bytes      items: bytes (stored) or Item(data, method=1, ...) for FAB
  read(data) -> [bytes]      decodes every item (stored or FAB)
As a command:
  zebkpack.py pack [-f] [-w BITS] OUT ITEM...   (-f compresses the items with FAB)
  zebkpack.py unpack IN PREFIX                  (writes PREFIX.0, PREFIX.1, ...)
  zebkpack.py list IN
  zebkpack.py selftest
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fab  # noqa: E402
import tool_options  # noqa: E402

MAGIC = b"ZEBKPACK 2.0\x1a\x00"
HEADER_SIZE = 176
ENTRY_SIZE = 10
MAX_ITEMS = 16
METHOD_STORED = 0
METHOD_FAB = 1


class ZebkpackError(Exception):
    """A packed file that cannot be read."""


class Item:
    """One item to write: its bytes, the method and the entry's second compression byte."""

    def __init__(self, data, method=METHOD_STORED, compression=0, window_bits=12):
        self.data = bytes(data)
        self.method = method
        self.compression = compression
        self.window_bits = window_bits


def write(items, compression=0):
    """Builds a packed file. Plain bytes are stored; Item(..., method=1) is FAB-compressed.

    compression goes to the second byte of entry 0 unless that item sets its own."""
    items = [it if isinstance(it, Item) else Item(it) for it in items]
    if not 1 <= len(items) <= MAX_ITEMS:
        raise ValueError("a packed file holds 1 to 16 items")
    header = bytearray(HEADER_SIZE)
    header[0:14] = MAGIC
    struct.pack_into("<H", header, 14, len(items))
    body = bytearray()
    for i, item in enumerate(items):
        method = item.method
        if method == METHOD_FAB:
            packed = fab.encode(item.data, item.window_bits)
            # Readers take an item whose packed size equals its size as stored.
            if len(packed) == len(item.data):
                method, packed = METHOD_STORED, item.data
        elif item.method == METHOD_STORED:
            packed = item.data
        else:
            raise ValueError("method %d has no encoder" % item.method)
        second = item.compression or (compression if i == 0 else 0)
        struct.pack_into("<BBII", header, 16 + ENTRY_SIZE * i, method, second,
                         len(item.data), len(packed))
        body += packed
    return bytes(header + body)


def read_entries(data):
    """The (method, second byte, size, packed size, offset) of each item."""
    if len(data) < HEADER_SIZE or data[:12] != MAGIC[:12]:
        raise ZebkpackError("not a packed file")
    count = struct.unpack_from("<H", data, 14)[0]
    if count > MAX_ITEMS:
        raise ZebkpackError("%d items (at most 16)" % count)
    entries = []
    offset = HEADER_SIZE
    for i in range(count):
        method, second, size, packed = struct.unpack_from("<BBII", data, 16 + ENTRY_SIZE * i)
        if offset + packed > len(data):
            raise ZebkpackError("item %d runs past the end of the file" % i)
        entries.append((method, second, size, packed, offset))
        offset += packed
    return entries


def read(data):
    """Decodes every item; an item whose packed size equals its size counts as stored."""
    items = []
    for i, (method, _second, size, packed, offset) in enumerate(read_entries(data)):
        raw = bytes(data[offset:offset + packed])
        if packed == size:
            items.append(raw)
            continue
        try:
            item = fab.decode(raw, limit=size)
        except fab.FabError as e:
            raise ZebkpackError("item %d: %s" % (i, e))
        if len(item) != size:
            raise ZebkpackError("item %d decodes to %d bytes, not %d" % (i, len(item), size))
        items.append(item)
    return items


def _selftest():
    items = [b"", b"abc" * 100, bytes(range(256)), b"x"]
    for method in (METHOD_STORED, METHOD_FAB):
        data = write([Item(x, method) for x in items])
        assert len(read_entries(data)) == 4
        assert read(data) == items
    many = bytearray(write([b"a"] * 16))
    many[14] = 17
    try:
        read(bytes(many))
        raise AssertionError("17 items were read")
    except ZebkpackError:
        pass
    try:
        read(write([Item(b"abc" * 100, METHOD_FAB)])[:-1])
        raise AssertionError("a truncated file was read")
    except ZebkpackError:
        pass
    print("zebkpack: self test passed")


USAGE = """usage: zebkpack.py pack [-f] [-w BITS] OUT ITEM... | unpack IN PREFIX | list IN
       zebkpack.py selftest
pack: writes the packed file OUT holding the files ITEM..., stored, or FAB-compressed with -f
      (-w: the window's bits, 10 to 13, default 12)
unpack: writes each item of the packed file IN as PREFIX.0, PREFIX.1, ...
list: each item's method, size and packed size
selftest: checks the writer against the reader"""


def main(argv):
    status = tool_options.answer("zebkpack.py", argv, USAGE, takes=("-f", "-w"))
    if status is not None:
        return status
    args = list(argv)
    if args == ["selftest"]:
        _selftest()
        return 0
    try:
        if args and args[0] == "pack":
            method, bits = METHOD_STORED, 12
            args = args[1:]
            while args and args[0].startswith("-"):
                if args[0] == "-f":
                    method = METHOD_FAB
                    args = args[1:]
                elif args[0] == "-w" and len(args) > 1:
                    bits = int(args[1])
                    args = args[2:]
                else:
                    raise ValueError("unknown option " + args[0])
            if len(args) < 2:
                raise ValueError("pack needs an output and at least one item")
            items = []
            for name in args[1:]:
                with open(name, "rb") as f:
                    items.append(Item(f.read(), method, window_bits=bits))
            with open(args[0], "wb") as f:
                f.write(write(items))
            return 0
        if len(args) == 3 and args[0] == "unpack":
            with open(args[1], "rb") as f:
                items = read(f.read())
            for i, item in enumerate(items):
                with open("%s.%d" % (args[2], i), "wb") as f:
                    f.write(item)
            return 0
        if len(args) == 2 and args[0] == "list":
            with open(args[1], "rb") as f:
                data = f.read()
            for i, (method, second, size, packed, offset) in enumerate(read_entries(data)):
                print("%2d method %d/%d size %d packed %d at %d" % (i, method, second, size,
                                                                   packed, offset))
            return 0
    except (OSError, ValueError, ZebkpackError) as e:
        sys.stderr.write("zebkpack: %s\n" % e)
        return 1
    sys.stderr.write("usage: zebkpack.py pack [-f] [-w BITS] OUT ITEM... | unpack IN PREFIX | "
                     "list IN\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
