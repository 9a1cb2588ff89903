#!/usr/bin/env python3
"""FAB compression: the game's sliding-window format for packed-file items.

Stream: "FAB", the window bits I (10 to 13), the first flag word (u16, little-endian), then
tokens. Flag bits are taken lowest first; the moment the sixteenth bit of a word is taken the
next two stream bytes are the new flag word, even in the middle of a token's flag bits and
before that token's data bytes.

  1          b       literal b
  0 1        b0 b1   long match: L = b1 & (2^(16-I) - 1); L != 0: length L + 2; L == 0: a byte
                     k follows: 0 ends the stream, 1 is a segment step, else length k + 1;
                     distance 2^I - (((b1 >> (16 - I)) << 8) | b0)
  0 0 x y    b       short match: length 2 + 2x + y, distance 256 - b

The game's memory decoders advance 16-bit offsets between segment steps, so the encoder puts a
segment step in before the output or the input since the last one passes SEGMENT_STEP_SPAN
bytes (a step renormalizes the output offset to at most 15 + 2^I).

As a module: encode(data, window_bits=12) and decode(stream). As a command:
  fab.py encode [-w BITS] IN OUT     fab.py decode IN OUT     fab.py selftest
"""

import os
import random
import sys

import tool_options

USAGE = """usage: fab.py encode [-w BITS] IN OUT | decode IN OUT | selftest
encode: FAB-compresses the file IN into OUT with a window of BITS bits (10 to 13, default 12)
decode: writes the bytes of the FAB stream IN into OUT
selftest: checks the encoder against the decoder"""

SEGMENT_STEP_SPAN = 0x8000
MIN_WINDOW_BITS = 10
MAX_WINDOW_BITS = 13
MAX_MATCH = 256
HASH_CHAIN_DEPTH = 48


class FabError(Exception):
    """A stream that does not decode."""


class _Writer:
    """Bytes plus the flag word whose slot was reserved where the previous word ran out."""

    def __init__(self, window_bits):
        self.out = bytearray(b"FAB" + bytes([window_bits]))
        self.flag_pos = len(self.out)
        self.out += b"\0\0"
        self.flag = 0
        self.nbits = 0

    def bit(self, value):
        self.flag |= (value & 1) << self.nbits
        self.nbits += 1
        if self.nbits == 16:
            self._store_flag()
            self.flag_pos = len(self.out)
            self.out += b"\0\0"
            self.flag = 0
            self.nbits = 0

    def _store_flag(self):
        self.out[self.flag_pos] = self.flag & 0xFF
        self.out[self.flag_pos + 1] = self.flag >> 8

    def literal(self, value):
        self.bit(1)
        self.out.append(value)

    def short_match(self, distance, length):
        assert 1 <= distance <= 256 and 2 <= length <= 5
        code = length - 2
        self.bit(0)
        self.bit(0)
        self.bit(code >> 1)
        self.bit(code & 1)
        self.out.append(256 - distance)

    def long_token(self, displacement, length_bits, extra, window_bits):
        """Flag bits 0 1, then b0, b1 and, when length_bits is 0, the byte extra."""
        shift = 16 - window_bits
        self.bit(0)
        self.bit(1)
        self.out.append(displacement & 0xFF)
        self.out.append(((displacement >> 8) << shift) | length_bits)
        if length_bits == 0:
            self.out.append(extra)

    def long_match(self, distance, length, window_bits):
        window = 1 << window_bits
        mask = (1 << (16 - window_bits)) - 1
        assert 1 <= distance <= window and 3 <= length <= MAX_MATCH
        displacement = window - distance  # 0 .. window - 1
        if length - 2 <= mask:
            self.long_token(displacement, length - 2, None, window_bits)
        else:
            self.long_token(displacement, 0, length - 1, window_bits)

    def segment_step(self, window_bits):
        self.long_token(0, 0, 1, window_bits)

    def finish(self, window_bits):
        self.long_token(0, 0, 0, window_bits)
        self._store_flag()
        return bytes(self.out)


def encode(data, window_bits=12):
    """Compresses data into a FAB stream with a window of 2^window_bits bytes."""
    if not MIN_WINDOW_BITS <= window_bits <= MAX_WINDOW_BITS:
        raise ValueError("window bits must be 10 to 13")
    data = bytes(data)
    window = 1 << window_bits
    w = _Writer(window_bits)
    n = len(data)
    heads = {}
    chain = [0] * n
    pos = 0
    inserted = 0
    out_mark = 0
    in_mark = len(w.out)

    def insert_upto(limit):
        nonlocal inserted
        while inserted < limit and inserted + 2 < n:
            key = data[inserted:inserted + 3]
            chain[inserted] = heads.get(key, -1)
            heads[key] = inserted
            inserted += 1

    def best_match(at):
        best_len, best_dist = 0, 0
        limit = min(MAX_MATCH, n - at)
        if limit < 2:
            return 0, 0
        # Two equal bytes at most 256 back: a short match of 2 is worth taking.
        found = data.rfind(data[at:at + 2], max(0, at - 256), at + 1)
        if 0 <= found < at:
            best_len, best_dist = 2, at - found
        if limit >= 3:
            candidate = heads.get(data[at:at + 3], -1)
            depth = 0
            while candidate >= 0 and at - candidate <= window and depth < HASH_CHAIN_DEPTH:
                length = 0
                while length < limit and data[candidate + length] == data[at + length]:
                    length += 1
                if length > best_len:
                    best_len, best_dist = length, at - candidate
                    if length == limit:
                        break
                candidate = chain[candidate]
                depth += 1
        return best_len, best_dist

    while pos < n:
        insert_upto(pos)
        length, distance = best_match(pos)
        if length < 2:
            length = 1
        if pos - out_mark + length > SEGMENT_STEP_SPAN or len(w.out) - in_mark + 8 > SEGMENT_STEP_SPAN:
            w.segment_step(window_bits)
            out_mark = pos
            in_mark = len(w.out)
        if length == 1:
            w.literal(data[pos])
        elif length <= 5 and distance <= 256:
            w.short_match(distance, length)
        else:
            w.long_match(distance, length, window_bits)
        pos += length
    return w.finish(window_bits)


def decode(stream, limit=None):
    """Decodes a FAB stream; raises FabError for a damaged one (same checks as the host)."""
    stream = bytes(stream)
    if len(stream) < 4 or stream[:3] != b"FAB" or not MIN_WINDOW_BITS <= stream[3] <= MAX_WINDOW_BITS:
        raise FabError("not a FAB stream")
    bits = stream[3]
    window = 1 << bits
    shift = 16 - bits
    mask = (1 << shift) - 1
    pos = 4
    out = bytearray()

    def byte():
        nonlocal pos
        if pos >= len(stream):
            raise FabError("the stream ends before its end token")
        pos += 1
        return stream[pos - 1]

    def word():
        lo = byte()
        return lo | (byte() << 8)

    flag = word()
    left = 16

    def take():
        nonlocal flag, left
        value = flag & 1
        flag >>= 1
        left -= 1
        if left == 0:
            flag = word()
            left = 16
        return value

    while True:
        if take():
            out.append(byte())
        else:
            if take():
                b0 = byte()
                b1 = byte()
                length = b1 & mask
                if length:
                    length += 2
                else:
                    k = byte()
                    if k == 0:
                        break
                    if k == 1:
                        continue
                    length = k + 1
                distance = window - (((b1 >> shift) << 8) | b0)
            else:
                x = take()
                y = take()
                length = 2 + 2 * x + y
                distance = 256 - byte()
            if distance > len(out):
                raise FabError("a match reaches before the start of the output")
            for _ in range(length):
                out.append(out[-distance])
        if limit is not None and len(out) > limit:
            raise FabError("more output than the destination holds")
    return bytes(out)


WORKED_EXAMPLE = bytes([0x46, 0x41, 0x42, 0x0C, 0xE7, 0x02, 0x61, 0x62, 0x63, 0xFD, 0x64,
                        0x00, 0x00, 0x00])


def _selftest():
    assert decode(WORKED_EXAMPLE) == b"abcabcabd"
    assert encode(b"abcabcabd", 12) == WORKED_EXAMPLE
    rng = random.Random(1)
    samples = [b"", b"a", b"abcabcabd", bytes(5000), bytes(rng.randrange(256) for _ in range(3000)),
               b"the quick brown fox " * 300, bytes(rng.choice(b"ab") for _ in range(70000))]
    for bits in range(MIN_WINDOW_BITS, MAX_WINDOW_BITS + 1):
        for sample in samples:
            assert decode(encode(sample, bits)) == sample, (bits, len(sample))
    print("fab: self test passed")


def main(argv):
    status = tool_options.answer("fab.py", argv, USAGE, takes=("-w",))
    if status is not None:
        return status
    if len(argv) >= 1 and argv[0] == "selftest":
        _selftest()
        return 0
    bits = 12
    args = list(argv)
    if len(args) >= 3 and args[1] == "-w":
        bits = int(args[2])
        del args[1:3]
    if len(args) != 3 or args[0] not in ("encode", "decode"):
        sys.stderr.write("usage: fab.py encode [-w BITS] IN OUT | decode IN OUT | selftest\n")
        return 2
    with open(args[1], "rb") as f:
        data = f.read()
    try:
        result = encode(data, bits) if args[0] == "encode" else decode(data)
    except (FabError, ValueError) as e:
        sys.stderr.write("fab: %s: %s\n" % (os.path.basename(args[1]), e))
        return 1
    with open(args[2], "wb") as f:
        f.write(result)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
