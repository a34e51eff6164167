#!/usr/bin/env python3
"""Prints the strongest frequency (Hz) of a PCM WAV file's first channel.

A plain discrete Fourier transform over a window of the file (the middle 4096 frames of the part
that is not silent), evaluated at every frequency from 20 Hz to half the sample rate in 10 Hz steps
with a Hann window. Written apart from the client's code: the reference for what a member hears.

Usage: strongest_frequency.py FILE.wav
"""
import math
import struct
import sys
import wave


def first_channel(path):
    with wave.open(path, "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        frames = w.readframes(w.getnframes())
    if width != 2:
        raise SystemExit("only 16-bit PCM")
    count = len(frames) // (2 * channels)
    samples = struct.unpack("<%dh" % (count * channels), frames[: count * 2 * channels])
    return rate, list(samples[0::channels])


def main():
    rate, samples = first_channel(sys.argv[1])
    loud = [i for i, s in enumerate(samples) if abs(s) > 500]
    if len(loud) < 4096:
        print("0")
        return
    start, end = loud[0], loud[-1]
    size = 4096
    begin = max(start, (start + end) // 2 - size // 2)
    window = samples[begin : begin + size]
    size = len(window)
    hann = [0.5 - 0.5 * math.cos(2 * math.pi * n / (size - 1)) for n in range(size)]
    weighted = [s * h for s, h in zip(window, hann)]
    best, best_power = 0.0, -1.0
    freq = 20.0
    while freq < rate / 2:
        step = 2 * math.pi * freq / rate
        re = sum(x * math.cos(step * n) for n, x in enumerate(weighted))
        im = sum(x * math.sin(step * n) for n, x in enumerate(weighted))
        power = re * re + im * im
        if power > best_power:
            best, best_power = freq, power
        freq += 10.0
    print("%.1f" % best)


if __name__ == "__main__":
    main()
