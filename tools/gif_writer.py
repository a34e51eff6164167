#!/usr/bin/env python3
"""A small GIF89a writer (standard library only), shared by the generators of the data the
program authors: still and animated pictures with a global colour table of up to 256 colours,
the picture data coded with LZW.

    gif(width, height, palette, frames, delay=40, transparent=None) -> bytes

`palette` is a list of (r, g, b); `frames` a list of frames, each a list of rows of palette
indexes. More than one frame makes an animation that loops for ever, each frame shown `delay`
hundredths of a second. `transparent`, when given, is the palette index drawn as see-through.

Run as a program it writes test pictures for the readers' tests (--selftest FOLDER): pictures
whose code table fills up and starts again, with the expected indexes beside each as raw bytes.
"""

import argparse
import os
import random
import struct
import sys


class _Bits:
    """Codes packed least significant bit first, as GIF stores them."""

    def __init__(self):
        self.data = bytearray()
        self.acc = 0
        self.count = 0

    def put(self, code, width):
        self.acc |= code << self.count
        self.count += width
        while self.count >= 8:
            self.data.append(self.acc & 0xFF)
            self.acc >>= 8
            self.count -= 8

    def flush(self):
        if self.count > 0:
            self.data.append(self.acc & 0xFF)
        self.acc = 0
        self.count = 0
        return bytes(self.data)


MAX_CODE = 4095  # the last code a 12-bit table holds


def lzw(indexes, min_code_size):
    """The LZW codes of a picture's indexes, packed (before cutting into sub-blocks).

    The code width grows as a decoder expects: after a code is written, when the next table
    entry would not fit the width. A full table is started again with a clear code.
    """
    clear = 1 << min_code_size
    eoi = clear + 1
    out = _Bits()
    state = {"width": min_code_size + 1, "next": eoi + 1}

    def put(code):
        out.put(code, state["width"])
        if state["next"] >= (1 << state["width"]) and state["width"] < 12:
            state["width"] += 1

    def restart():
        state["width"] = min_code_size + 1
        state["next"] = eoi + 1
        table.clear()

    table = {}
    put(clear)
    if not indexes:
        put(eoi)
        return out.flush()
    prefix = indexes[0]
    for px in indexes[1:]:
        key = (prefix, px)
        code = table.get(key)
        if code is not None:
            prefix = code
            continue
        put(prefix)
        if state["next"] >= MAX_CODE:
            put(clear)
            restart()
        else:
            table[key] = state["next"]
            state["next"] += 1
        prefix = px
    put(prefix)
    put(eoi)
    return out.flush()


def _sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        block = data[i:i + 255]
        out += bytes((len(block),)) + block
    out += b"\x00"
    return bytes(out)


def gif(width, height, palette, frames, delay=40, transparent=None):
    assert 1 <= len(palette) <= 256
    assert 1 <= width <= 0xFFFF and 1 <= height <= 0xFFFF and frames
    bits = 1
    while (1 << bits) < len(palette):
        bits += 1
    table = list(palette) + [(0, 0, 0)] * ((1 << bits) - len(palette))
    min_code_size = max(2, bits)

    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0x80 | ((bits - 1) << 4) | (bits - 1), 0, 0)
    for r, g, b in table:
        out += bytes((r, g, b))
    if len(frames) > 1:
        out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for frame in frames:
        assert len(frame) == height and all(len(row) == width for row in frame)
        flags = 0x04  # disposal 1: the frame stays under the next
        index = 0
        if transparent is not None:
            flags |= 0x01
            index = transparent
        out += b"\x21\xF9\x04" + struct.pack("<BHBB", flags, delay if len(frames) > 1 else 0, index, 0)
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        pixels = [px for row in frame for px in row]
        assert all(0 <= px < len(palette) for px in pixels)
        out += bytes((min_code_size,))
        out += _sub_blocks(lzw(pixels, min_code_size))
    out += b"\x3B"
    return bytes(out)


def selftest(folder):
    """Pictures for the readers' tests: name.gif and name.idx (the indexes, one byte each)."""
    os.makedirs(folder, exist_ok=True)
    rnd = random.Random(2008)
    cases = [
        # Noise in 256 colours: the table fills and starts again many times.
        ("noise256", 160, 120, 256, lambda x, y: rnd.randrange(256)),
        # Long runs: long table entries, few codes.
        ("runs4", 300, 40, 4, lambda x, y: (x // 37 + y // 9) % 4),
        # Two colours (the smallest code size), a checker board.
        ("checker2", 33, 17, 2, lambda x, y: (x + y) % 2),
        # Sixteen colours, noise with repeats.
        ("noise16", 97, 61, 16, lambda x, y: rnd.randrange(16) if rnd.random() < 0.5 else x % 16),
    ]
    for name, w, h, n, fn in cases:
        palette = [((i * 37) % 256, (i * 91) % 256, (i * 173) % 256) for i in range(n)]
        rows = [[fn(x, y) for x in range(w)] for y in range(h)]
        with open(os.path.join(folder, name + ".gif"), "wb") as f:
            f.write(gif(w, h, palette, [rows]))
        with open(os.path.join(folder, name + ".idx"), "wb") as f:
            f.write(struct.pack("<HH", w, h) + bytes(px for row in rows for px in row))


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--selftest", metavar="FOLDER", required=True, help="write the test pictures there")
    args = ap.parse_args(argv)
    selftest(args.selftest)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
