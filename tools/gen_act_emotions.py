#!/usr/bin/env python3
"""Generates the action emoticons' catalogue and the sender's line background into the run folder
(standard library only).

Writes, under --out (the folder beside the executable):
  skins/ui/ActEmotions/actemotions.ini  the catalogue: UTF-16LE with its mark, CRLF; "emotion_num"
                                        16 in section "common", sections "1" to "16" with the
                                        fixed pictures 1.gif to 16.gif (written by gen_respack.py)
                                        and the pack's sentence halves. Written only when missing:
                                        the member's own action emoticons live in it too.
  skins/ui/ActEmotions/bg2.gif          the background of the own action line (550 by 51, as the
                                        line's table), cooler than the receivers' bg1.gif

With --force the catalogue is written even when it exists (tests that need the pristine file).
Everything is a pure function of the tables: two runs write the same bytes.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_chat_pictures import line_background  # noqa: E402
from gen_respack import ACT_EMOTICONS  # noqa: E402

FOLDER = os.path.join("skins", "ui", "ActEmotions")


def catalogue():
    lines = ["[common]", "emotion_num=%d" % len(ACT_EMOTICONS)]
    for n, (first, second) in enumerate(ACT_EMOTICONS, start=1):
        lines += ["[%d]" % n, "path=%d.gif" % n, "tooltip1=%s" % first, "tooltip2=%s" % second]
    return b"\xff\xfe" + ("\r\n".join(lines) + "\r\n").encode("utf-16-le")


def own_background():
    return line_background((236, 246, 255), (196, 222, 250), (90, 140, 210)).data()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", required=True, help="the run folder (beside the executable)")
    ap.add_argument("--force", action="store_true", help="rewrite the catalogue even when it exists")
    args = ap.parse_args(argv)
    folder = os.path.join(args.out, FOLDER)
    ini = os.path.join(folder, "actemotions.ini")
    if args.force or not os.path.exists(ini):
        write(ini, catalogue())
    write(os.path.join(folder, "bg2.gif"), own_background())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
