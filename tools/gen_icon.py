#!/usr/bin/env python3
"""Generates the program's icon (resource 128) as a 32 x 32 PNG with an alpha channel.

The icon is a round badge: a blue disc shading to violet, a white lens in its middle and a red
"live" dot at its upper right; transparent around it. Edges are smoothed by sampling every
pixel 4 x 4 times. Python's standard library only.

Usage: gen_icon.py --out <run folder>   (writes <run folder>/icons/128.png)
"""

import argparse
import os
import struct
import zlib

SIZE = 32
SAMPLES = 4

DISC_CENTRE = (16.0, 16.0)
DISC_RADIUS = 15.0
LENS_RADIUS = 7.5
DOT_CENTRE = (25.0, 7.0)
DOT_RADIUS = 4.0
DOT_RING = 1.2  # white ring that parts the dot from the disc

TOP = (0, 120, 215)
BOTTOM = (80, 56, 205)
DOT = (230, 40, 50)
WHITE = (255, 255, 255)


def inside(x, y, centre, radius):
    dx = x - centre[0]
    dy = y - centre[1]
    return dx * dx + dy * dy <= radius * radius


def shade(y):
    t = max(0.0, min(1.0, y / SIZE))
    return tuple(round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM))


def sample(x, y):
    """The colour and coverage (0 or 1) of one sample point."""
    if inside(x, y, DOT_CENTRE, DOT_RADIUS):
        return DOT, 1
    if inside(x, y, DOT_CENTRE, DOT_RADIUS + DOT_RING):
        return WHITE, 1
    if inside(x, y, DISC_CENTRE, LENS_RADIUS):
        return WHITE, 1
    if inside(x, y, DISC_CENTRE, DISC_RADIUS):
        return shade(y), 1
    return (0, 0, 0), 0


def pixel(px, py):
    r = g = b = a = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            colour, cover = sample(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
            if cover:
                r += colour[0]
                g += colour[1]
                b += colour[2]
                a += 1
    if a == 0:
        return (0, 0, 0, 0)
    # Straight (not premultiplied) alpha, as PNG keeps it.
    return (round(r / a), round(g / a), round(b / a), round(255 * a / (SAMPLES * SAMPLES)))


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="the run folder")
    args = parser.parse_args()
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    folder = os.path.join(args.out, "icons")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "128.png")
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(png(SIZE, SIZE, rows))
    os.replace(tmp, path)


if __name__ == "__main__":
    main()
