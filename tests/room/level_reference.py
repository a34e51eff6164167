#!/usr/bin/env python3
"""The video window's sound level of 512 samples, computed apart from the client.

Reads 1024-byte blocks (512 signed 16-bit little-endian samples each) from the file named on the
command line and prints one line per block: the level, or "none" when every bin gives 0 (the
window then keeps its level). The rule: a plain discrete Fourier transform of the 512 samples;
for bins 1 to 255 in order, the real and imaginary parts rounded to single precision,
m = int(sqrt(re^2 + im^2) * 0.001953125) (towards zero), then m modulo 200; the first bin whose
value is not 0 is the level.
"""
import math
import struct
import sys

N = 512


def single(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def level(samples):
    for k in range(1, 256):
        re = 0.0
        im = 0.0
        for n, s in enumerate(samples):
            angle = 2.0 * math.pi * ((k * n) % N) / N
            re += s * math.cos(angle)
            im -= s * math.sin(angle)
        re = single(re)
        im = single(im)
        m = int(math.sqrt(re * re + im * im) * 0.001953125) % 200
        if m != 0:
            return m
    return None


def main():
    data = open(sys.argv[1], "rb").read()
    for start in range(0, len(data) - 2 * N + 1, 2 * N):
        samples = struct.unpack("<%dh" % N, data[start:start + 2 * N])
        value = level(samples)
        print("none" if value is None else value)


if __name__ == "__main__":
    main()
