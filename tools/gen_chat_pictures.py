#!/usr/bin/env python3
"""Generates the chat's own pictures into the run folder (standard library only).

Writes, under --out (the folder beside the executable):
  skins/ui/mood/          the pictures of the mood greetings, named and sized as the greetings'
                          HTML uses them (src/chat/mood_greetings.cpp)
  skins/ui/ActEmotions/   bg1.gif (the action line's background) and default.gif (the picture of
                          an action whose own picture is missing)
  skins/ui/dice/          the dice faces 1.gif to 6.gif and 0.gif, a plain die
  skins/ui/horn.gif, box.gif, good.gif
                          the broadcast area's horn and treasure-box markers and the mark after
                          an event line addressed to the member (16 by 16)
  skins/ui/Siege.gif, siegeleft.gif, siegecenter.gif, siegeright.gif
                          the siege bar's castle (26 by 26) and its frame (30 high: both ends 3
                          wide, the middle a tile)
  skins/ui/main2_r2_c2_01.gif, _02.gif, _03.gif
                          the banner bar's frame (45 high: left end 10 wide, the middle a tile,
                          right end 11 wide)

Everything is a pure function of the tables below: two runs write the same bytes.
"""

import argparse
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gif_writer import gif  # noqa: E402

WHITE = (255, 255, 255)


class Picture:
    """A canvas of palette indexes with a few shapes; index 0 is the background."""

    def __init__(self, width, height, palette):
        self.w, self.h = width, height
        self.palette = palette
        self.rows = [[0] * width for _ in range(height)]

    def put(self, x, y, index):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.rows[y][x] = index

    def fill(self, inside, index):
        for y in range(self.h):
            for x in range(self.w):
                if inside(x + 0.5, y + 0.5):
                    self.rows[y][x] = index

    def disc(self, cx, cy, r, index):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, index)

    def rect(self, x0, y0, x1, y1, index):
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, index)

    def star(self, cx, cy, r, index, points=5):
        inner = r * 0.45

        def inside(x, y):
            dx, dy = x - cx, y - cy
            d = math.hypot(dx, dy)
            if d > r:
                return False
            a = (math.atan2(dy, dx) + math.pi / 2) % (2 * math.pi / points)
            t = abs(a - math.pi / points) / (math.pi / points)
            return d <= inner + (r - inner) * t

        self.fill(inside, index)

    def heart(self, cx, cy, r, index):
        def inside(x, y):
            u, v = (x - cx) / r, -(y - cy) / r + 0.25
            return (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0

        self.fill(inside, index)

    def flower(self, cx, cy, r, petal, middle):
        for k in range(5):
            a = 2 * math.pi * k / 5
            self.disc(cx + math.cos(a) * r * 0.5, cy + math.sin(a) * r * 0.5, r * 0.45, petal)
        self.disc(cx, cy, r * 0.3, middle)

    def frame(self, index):
        for x in range(self.w):
            self.put(x, 0, index)
            self.put(x, self.h - 1, index)
        for y in range(self.h):
            self.put(0, y, index)
            self.put(self.w - 1, y, index)

    def data(self, frames=None, delay=40):
        return gif(self.w, self.h, self.palette, frames or [self.rows], delay, transparent=0)


def copy_rows(rows):
    return [list(r) for r in rows]


# ---------------------------------------------------------------------------------------------
# Mood pictures: (file, width, height, what to draw). The greetings' HTML names these sizes.

PINK, RED, GOLD, GREEN, BLUE, ORANGE = (255, 105, 180), (220, 20, 60), (255, 200, 0), (60, 170, 60), (40, 110, 230), (
    255, 140, 0)
MOOD_PALETTE = [WHITE, PINK, RED, GOLD, GREEN, BLUE, ORANGE, (90, 60, 40)]


def mood_flower(w, h):
    p = Picture(w, h, MOOD_PALETTE)
    p.rect(w / 2 - 1, h * 0.55, w / 2 + 1, h, 4)
    p.flower(w / 2, h * 0.4, min(w, h) * 0.42, 1, 3)
    return p


def mood_heart(w, h, colour=2):
    p = Picture(w, h, MOOD_PALETTE)
    p.heart(w / 2, h / 2, min(w, h) * 0.42, colour)
    return p


def mood_star(w, h, colour=3):
    p = Picture(w, h, MOOD_PALETTE)
    p.star(w / 2, h / 2, min(w, h) * 0.48, colour)
    return p


def mood_hands(w, h):
    """Two clapping hands that meet and part (two frames)."""
    frames = []
    for gap in (w * 0.22, w * 0.04):
        p = Picture(w, h, MOOD_PALETTE)
        p.disc(w / 2 - gap - h * 0.3, h / 2, h * 0.32, 6)
        p.disc(w / 2 + gap + h * 0.3, h / 2, h * 0.32, 6)
        frames.append(p.rows)
    p = Picture(w, h, MOOD_PALETTE)
    return p.data(frames, delay=25)


def mood_pig(w, h):
    p = Picture(w, h, MOOD_PALETTE)
    p.disc(w / 2, h / 2, min(w, h) * 0.45, 1)
    p.disc(w / 2, h * 0.6, min(w, h) * 0.16, 2)
    p.disc(w * 0.35, h * 0.38, 1.2, 7)
    p.disc(w * 0.65, h * 0.38, 1.2, 7)
    return p


def mood_banner(w, h):
    """A ribbon with hearts, the wide picture of greeting 6."""
    p = Picture(w, h, MOOD_PALETTE)
    p.rect(0, h * 0.3, w, h * 0.7, 3)
    for i in range(4):
        p.heart(w * (0.125 + i * 0.25), h / 2, h * 0.3, 2 if i % 2 else 1)
    return p


def mood_pictures():
    pics = {
        "1.gif": mood_hands(48, 31),
        "2.gif": mood_banner(98, 48),
        "3.gif": mood_flower(41, 40),
        "8.gif": mood_heart(50, 50),
        "4.gif": mood_star(55, 55),
        "6-1.gif": mood_pig(24, 23),
        "6-2.gif": mood_heart(12, 13, 1),
        "7.gif": mood_flower(40, 40),
        "9.gif": mood_star(25, 25, 2),
    }
    # Greeting 7's stars grow from 8 to 21 pixels.
    for i, size in enumerate((8, 11, 14, 18, 21), start=1):
        pics["4-%d.gif" % i] = mood_star(size, size, 3 + i % 3)
    # Greeting 8's six hearts in the greeting's colours.
    for i in range(1, 7):
        pics["7-%d.gif" % i] = mood_heart(20, 20, 1 + i % 6)
    return {name: (p if isinstance(p, bytes) else p.data()) for name, p in pics.items()}


# ---------------------------------------------------------------------------------------------
# Action-emoticon line: its background (550 by 51, as the line's table) and the default picture.

def line_background(top, bottom, edge):
    """An action line's background: 16 bands from the top colour down to the bottom one, framed in
    the edge colour."""
    palette = [tuple(round(top[c] + (bottom[c] - top[c]) * i / 15) for c in range(3)) for i in range(16)]
    palette.append(edge)
    p = Picture(550, 51, palette)
    for y in range(51):
        for x in range(550):
            p.rows[y][x] = min(15, y * 16 // 51)
    p.frame(16)
    return p


def act_background():
    p = line_background((255, 246, 214), (255, 224, 160), (230, 170, 80))
    return gif(p.w, p.h, p.palette, [p.rows])


def act_default():
    p = Picture(24, 24, [WHITE, GOLD, (40, 40, 40), (200, 120, 0)])
    p.disc(12, 12, 11, 3)
    p.disc(12, 12, 10, 1)
    p.disc(8, 9, 1.5, 2)
    p.disc(16, 9, 1.5, 2)
    p.fill(lambda x, y: 7 < x < 17 and 15 < y < 17.5, 2)
    return p.data()


# ---------------------------------------------------------------------------------------------
# Dice faces: 32 by 32, the pips of 1 to 6, and 0 a plain die.

PIPS = {
    0: [],
    1: [(1, 1)],
    2: [(0, 0), (2, 2)],
    3: [(0, 0), (1, 1), (2, 2)],
    4: [(0, 0), (2, 0), (0, 2), (2, 2)],
    5: [(0, 0), (2, 0), (1, 1), (0, 2), (2, 2)],
    6: [(0, 0), (2, 0), (0, 1), (2, 1), (0, 2), (2, 2)],
}


def die(value, size=32):
    p = Picture(size, size, [WHITE, (250, 250, 250), (60, 60, 60), RED, (180, 180, 180)])
    r = size * 0.18
    p.fill(lambda x, y: (max(abs(x - size / 2) - (size / 2 - r - 1), 0) ** 2 +
                         max(abs(y - size / 2) - (size / 2 - r - 1), 0) ** 2) <= r * r, 4)
    p.fill(lambda x, y: (max(abs(x - size / 2) - (size / 2 - r - 2), 0) ** 2 +
                         max(abs(y - size / 2) - (size / 2 - r - 2), 0) ** 2) <= (r - 0.5) ** 2, 1)
    for col, row in PIPS[value]:
        pip = 3 if value == 1 else 2
        p.disc(size * (0.27 + 0.23 * col), size * (0.27 + 0.23 * row), size * (0.1 if value == 1 else 0.075), pip)
    if value == 0:
        p.fill(lambda x, y: abs(x - y) < 1.2 and 9 < x < size - 9, 4)
    return p.data()


# ---------------------------------------------------------------------------------------------
# The broadcast area's markers and the event lines' good mark: 16 by 16.

def horn():
    p = Picture(16, 16, [WHITE, GOLD, (200, 120, 0), (90, 60, 40)])
    # The bell widening to the right, its mouthpiece on the left.
    p.fill(lambda x, y: 2 <= x < 14 and abs(y - 8) <= 1.5 + (x - 2) * 0.45, 1)
    p.fill(lambda x, y: 12.5 <= x < 14 and abs(y - 8) <= 1.5 + (x - 2) * 0.45, 2)
    p.rect(1, 6, 3, 10, 3)
    return p.data()


def box():
    p = Picture(16, 16, [WHITE, (170, 100, 40), GOLD, (110, 60, 20)])
    p.rect(1, 5, 15, 15, 1)
    p.rect(1, 3, 15, 7, 3)
    p.rect(7, 3, 9, 15, 2)
    p.rect(6, 7, 10, 10, 2)
    return p.data()


def good():
    p = Picture(16, 16, [WHITE, GREEN, (30, 110, 30), (255, 255, 254)])
    p.disc(8, 8, 7.5, 2)
    p.disc(8, 8, 6.5, 1)
    # A tick.
    p.fill(lambda x, y: (abs((y - 8.5) - (x - 4)) < 1.2 and 4 <= x <= 7.5) or
           (abs((y - 11.5) + (x - 7)) < 1.2 and 7 <= x <= 12.5), 3)
    return p.data()


# ---------------------------------------------------------------------------------------------
# The siege and banner bars: a castle, and frames whose middle tiles across the view.

def siege_icon():
    p = Picture(26, 26, [WHITE, (150, 150, 160), (90, 90, 100), RED, (90, 60, 40)])
    p.rect(3, 10, 23, 25, 1)
    for x in (3, 8, 13, 18):
        p.rect(x, 6, x + 3, 10, 1)
    p.rect(10, 16, 16, 25, 2)
    p.rect(12, 1, 13, 10, 4)
    p.rect(13, 1, 19, 5, 3)
    return p.data()


def bar_piece(width, height, fill, edge, edge_side):
    p = Picture(width, height, [WHITE, fill, edge, (255, 255, 255)])
    p.rect(0, 0, width, height, 1)
    p.rect(0, 0, width, 1, 2)
    p.rect(0, height - 1, width, height, 2)
    if edge_side == "left":
        p.rect(0, 0, 1, height, 2)
    elif edge_side == "right":
        p.rect(width - 1, 0, width, height, 2)
    return p.data()


SIEGE_FILL, SIEGE_EDGE = (150, 20, 20), (90, 0, 0)
BANNER_FILL, BANNER_EDGE = (40, 90, 170), (20, 50, 110)


def build(out):
    files = {}
    for name, data in mood_pictures().items():
        files["skins/ui/mood/" + name] = data
    files["skins/ui/ActEmotions/bg1.gif"] = act_background()
    files["skins/ui/ActEmotions/default.gif"] = act_default()
    for value in range(7):
        files["skins/ui/dice/%d.gif" % value] = die(value)
    files["skins/ui/horn.gif"] = horn()
    files["skins/ui/box.gif"] = box()
    files["skins/ui/good.gif"] = good()
    files["skins/ui/Siege.gif"] = siege_icon()
    files["skins/ui/siegeleft.gif"] = bar_piece(3, 30, SIEGE_FILL, SIEGE_EDGE, "left")
    files["skins/ui/siegecenter.gif"] = bar_piece(8, 30, SIEGE_FILL, SIEGE_EDGE, None)
    files["skins/ui/siegeright.gif"] = bar_piece(3, 30, SIEGE_FILL, SIEGE_EDGE, "right")
    files["skins/ui/main2_r2_c2_01.gif"] = bar_piece(10, 45, BANNER_FILL, BANNER_EDGE, "left")
    files["skins/ui/main2_r2_c2_02.gif"] = bar_piece(8, 45, BANNER_FILL, BANNER_EDGE, None)
    files["skins/ui/main2_r2_c2_03.gif"] = bar_piece(11, 45, BANNER_FILL, BANNER_EDGE, "right")
    for rel, data in sorted(files.items()):
        path = os.path.join(out, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", required=True, help="the run folder (beside the executable)")
    args = ap.parse_args(argv)
    build(args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
