#!/usr/bin/env python3
"""Reference conversion of a 176 x 144 video picture into the video window's 24-bit bitmap,
written from the formulas alone (independent of the C++ code).

Usage: video_picture_ref.py CODE FRAME_FILE OUT_FILE
  CODE 1: planar 4:2:0 (Y, then U at byte 25344 and V at byte 31680, 88 x 72 each)
  CODE 6: packed YUY2 (Y0 U Y1 V per pixel pair, 88 pairs a row, 144 rows)
The frame is zero-padded to 101376 bytes. The output is 76032 bytes: B, G, R per pixel, rows of
528 bytes, the picture's bottom row first (the top source row is the last output row).
"""
import sys

W, H = 176, 144
FRAME = 101376


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else v


def i420_pixel(y, u, v):
    c, d, e = y - 16, u - 128, v - 128
    # Python's >> on negative numbers floors, as an arithmetic shift does.
    r = (76309 * c + 104597 * e) >> 16
    g = (76309 * c - 25675 * d - 53279 * e) >> 16
    b = (76309 * c + 132201 * d) >> 16
    return clamp(b), clamp(g), clamp(r)


def yuy2_pixel(y, u, v):
    c, d, e = y - 16, u - 128, v - 128
    r = (298 * c + 409 * e + 128) >> 8
    g = (298 * c - 100 * d - 208 * e + 128) >> 8
    b = (298 * c + 516 * d + 128) >> 8
    return clamp(b), clamp(g), clamp(r)


def convert(code, frame):
    frame = frame[:FRAME] + bytes(max(0, FRAME - len(frame)))
    rows = []  # top row first
    for row in range(H):
        out = bytearray()
        for col in range(W):
            if code == 1:
                y = frame[row * W + col]
                u = frame[25344 + (row // 2) * (W // 2) + col // 2]
                v = frame[31680 + (row // 2) * (W // 2) + col // 2]
                out += bytes(i420_pixel(y, u, v))
            elif code == 6:
                base = row * W * 2 + (col // 2) * 4
                y = frame[base + (0 if col % 2 == 0 else 2)]
                u, v = frame[base + 1], frame[base + 3]
                out += bytes(yuy2_pixel(y, u, v))
            else:
                raise SystemExit("unknown code %d" % code)
        rows.append(bytes(out))
    return b"".join(reversed(rows))


def main():
    code = int(sys.argv[1])
    with open(sys.argv[2], "rb") as f:
        frame = f.read()
    with open(sys.argv[3], "wb") as f:
        f.write(convert(code, frame))


if __name__ == "__main__":
    main()
