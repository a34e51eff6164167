#!/usr/bin/env python3
"""Checks a generated skin folder independently of the C++ loader, then compares the loader's
view (skindump's output) with this script's own re-parse of the same files.

Usage: check_skin.py --skindump PATH --skin-dir DIR [--windows N] [--all-types]
Exit 0 when every check passes; each failure is printed.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys

FAILURES = []


def fail(msg):
    FAILURES.append(msg)
    print("FAIL:", msg)


def check(cond, msg):
    if not cond:
        fail(msg)
    return cond


CONTROL_TYPES = ["PUSHBUTTON", "CHECK", "RADIO", "STATIC", "EDIT", "COMBOBOX", "SPIN", "PROGRESS",
                 "SLIDER", "HOTKEY", "IPADDRESS", "SLIDEREX", "LISTCTRL", "TREECTRL", "SCROLLBAREX",
                 "THUMBNAIL", "TREELIST", "RICHEDIT", "HTMLCTRL"]
IMAGE_KEYS = ("BkN", "BkH", "BkS", "BkD", "BkNo", "BkCombine", "MaskBmp", "Thumb", "ThumbN", "ThumbH",
              "ThumbS", "ThumbD", "MarkBkN", "MarkBkD", "BKCN", "BKCH", "BKCS", "BKCD", "HeaderBkN",
              "HeaderBkH", "HeaderBkS", "HeaderBkD", "HeaderSeparatorBkN", "ThmBkN", "ThmBkH",
              "ThmBkS", "ThmBkD")


def parse_skin(text):
    """Sections of the skin in file order: (name, type, [(key, value)])."""
    sections = []
    lines = text.split("\r\n")
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        i += 1
        if not line.startswith("["):
            continue
        name = line[1:].rstrip().rstrip("]")
        if name == "Settings":
            keys = []
            while i < len(lines) and not lines[i].strip().startswith("["):
                if "=" in lines[i]:
                    k, v = lines[i].split("=", 1)
                    keys.append((k.strip(), v.strip()))
                i += 1
            sections.append((name, "Settings", keys))
            continue
        kind = lines[i].strip()[5:] if i < len(lines) and lines[i].strip().startswith("Type=") else None
        i += 1
        keys = []
        while i < len(lines) and not lines[i].strip().startswith("["):
            l = lines[i].strip()
            if l:
                k, _, v = l.partition("=")
                keys.append((k.rstrip(), v.split("=")[0].strip()))
            i += 1
        sections.append((name, kind, keys))
    return sections


def check_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    if not check(data[:2] == b"BM" and len(data) >= 54, "%s is not a BMP" % path):
        return None
    size, _, _, offset = struct.unpack("<IHHI", data[2:14])
    hsize, w, h, planes, bits = struct.unpack("<IiiHH", data[14:30])
    check(size == len(data), "%s: size field %d, file %d" % (path, size, len(data)))
    check(hsize == 40 and planes == 1 and bits in (24, 32), "%s: header %d/%d/%d" % (path, hsize, planes, bits))
    stride = (w * bits // 8 + 3) & ~3
    check(offset + stride * abs(h) <= len(data), "%s: pixel data short" % path)
    return w, abs(h)


def font_ok(value):
    if len(value) != 186:
        return False
    try:
        raw = bytes.fromhex(value)
    except ValueError:
        return False
    return sum(raw[:92]) & 0xFF == raw[92]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--skindump", required=True)
    ap.add_argument("--skin-dir", required=True)
    ap.add_argument("--windows", type=int, default=0)
    ap.add_argument("--all-types", action="store_true")
    args = ap.parse_args()
    skin_path = os.path.join(args.skin_dir, "main.skin")

    # --- the file as bytes: mark, CRLF, first line empty -------------------------------------
    with open(skin_path, "rb") as f:
        raw = f.read()
    check(raw[:2] == b"\xff\xfe", "main.skin lacks the UTF-16LE mark")
    check(len(raw) % 2 == 0, "main.skin has an odd byte count")
    text = raw[2:].decode("utf-16-le")
    check(text.startswith("\r\n"), "main.skin does not begin with an empty line")
    check(text.count("\n") == text.count("\r\n") and text.count("\r") == text.count("\r\n"),
          "main.skin has line ends other than CRLF")
    # file(1) is one of the project's test tools (tools/install-deps.sh): its verdict is an
    # independent reading of the encoding and line ends, so its absence fails the check.
    if check(shutil.which("file") is not None, "file(1) is not installed"):
        out = subprocess.run(["file", skin_path], capture_output=True, text=True).stdout
        check("UTF-16" in out and "little-endian" in out and "CRLF" in out, "file(1) says: " + out.strip())

    # --- Resource.h: ASCII, CRLF, windows first, one name per value --------------------------
    with open(os.path.join(args.skin_dir, "Resource.h"), "rb") as f:
        hraw = f.read()
    htext = hraw.decode("ascii")
    check(htext.count("\n") == htext.count("\r\n"), "Resource.h has line ends other than CRLF")
    defines = []
    for line in htext.split("\r\n"):
        parts = line.split()
        if len(parts) == 3 and parts[0] == "#define":
            defines.append((parts[1], int(parts[2])))
    names = [n for n, _ in defines]
    values = [v for _, v in defines]
    check(len(set(names)) == len(names), "Resource.h repeats a name")
    check(len(set(values)) == len(values), "Resource.h gives a value two names")
    value_of = dict(defines)

    sections = parse_skin(text)
    windows = [(n, dict(k), k) for n, t, k in sections if t == "window"]
    window_ids = [w[1].get("IDs", "") for w in windows]
    window_values = [value_of.get(i) for i in window_ids]
    check(None not in window_values, "a window's IDs is not defined")
    first_control = min((i for i, (n, _) in enumerate(defines) if value_of[n] not in window_values),
                        default=len(defines))
    check(all(i < first_control for i, (n, _) in enumerate(defines) if n in window_ids),
          "a control define comes before a window define")
    if args.windows:
        check(len(windows) == args.windows, "%d windows, expected %d" % (len(windows), args.windows))
    settings = [dict(k) for n, t, k in sections if t == "Settings"]
    check(settings and settings[0].get("LogPixelsX") == "96" and settings[0].get("LogPixelsY") == "96",
          "Settings lacks LogPixelsX/Y=96")

    # Controls filed under their windows, the way the format defines it.
    filed = {i: [] for i in range(len(windows))}
    seen_window = []
    types = set()
    for name, kind, keys in sections:
        if kind == "window":
            seen_window.append(dict(keys).get("IDs", ""))
            continue
        if kind not in CONTROL_TYPES:
            continue
        owner = name.rsplit("_", 1)[0] if "_" in name else ""
        check(owner in seen_window, "control section %s before or without its window" % name)
        if owner in seen_window:
            filed[seen_window.index(owner)].append((kind, keys))
            types.add(kind)
    if args.all_types:
        check(types == set(CONTROL_TYPES), "types missing: %s" % sorted(set(CONTROL_TYPES) - types))

    # Bitmaps, fonts, identifiers, rectangles inside the window.
    for wi, (wname, wkeys, _) in enumerate(windows):
        size = None
        for key in ("BkN", "BkH", "BkS", "BkD"):
            p = os.path.join(args.skin_dir, wkeys.get(key, ""))
            if check(key in wkeys and os.path.isfile(p), "%s: %s missing" % (wname, key)):
                s = check_bmp(p)
                check(size is None or s == size, "%s: state bitmaps differ in size" % wname)
                size = s
        if wkeys.get("IsResizing") == "1" and size:
            x, y = int(wkeys["ResizingPtX"]), int(wkeys["ResizingPtY"])
            check(0 <= x < size[0] and 0 <= y < size[1], "%s: resize point outside the bitmap" % wname)
        for kind, keys in filed[wi]:
            kd = dict(keys)
            for k, v in keys:
                if k in IMAGE_KEYS and v:
                    p = os.path.join(args.skin_dir, v)
                    if check(os.path.isfile(p), "%s: image %s missing" % (wname, v)):
                        check_bmp(p)
                if k.startswith("Font"):
                    check(font_ok(v), "%s: font value with a bad checksum or length" % wname)
            if "IDs" in kd:
                check(kd["IDs"] in value_of, "%s: %s not defined" % (wname, kd["IDs"]))
            l, t, r, b = (int(n) for n in kd["Rect"].split(","))
            if size:
                check(0 <= l < r <= size[0] and 0 <= t < b <= size[1],
                      "%s: control %s outside the window" % (wname, kd.get("IDs", "")))

    # --- the loader's view ----------------------------------------------------------------------
    dump = subprocess.run([args.skindump, skin_path], capture_output=True)
    check(dump.returncode == 0, "skindump failed: %s" % dump.stderr.decode(errors="replace"))
    dwin, dctl = {}, {}
    for line in dump.stdout.decode("utf-8").splitlines():
        f = line.split("\t")
        if f[0] == "result":
            check(f[1] == "0", "loader result " + f[1])
        elif f[0] == "window":
            dwin.setdefault(int(f[1]), {})[f[2]] = f[3]
        elif f[0] == "control":
            dctl.setdefault((int(f[1]), int(f[2])), {})[f[3]] = f[4] if len(f) > 4 else ""
    check(len(dwin) == len(windows), "loader: %d windows, re-parse: %d" % (len(dwin), len(windows)))
    compared = 0
    for wi, (wname, wkeys, _) in enumerate(windows):
        d = dwin.get(wi, {})
        check(d.get("IDs") == wkeys.get("IDs") and d.get("BkN") == wkeys.get("BkN"),
              "window %d differs: %s" % (wi, wname))
        check(d.get("Controls") == str(len(filed[wi])),
              "%s: loader %s controls, re-parse %d" % (wname, d.get("Controls"), len(filed[wi])))
        for ci, (kind, keys) in enumerate(filed[wi]):
            c = dctl.get((wi, ci), {})
            check(c.get("keyword") == kind, "%s control %d: keyword %s vs %s" % (wname, ci, c.get("keyword"), kind))
            for k, v in keys:
                if k == "Rect":
                    v = ",".join(str(int(n)) for n in (v.split(",") + ["0"] * 4)[:4])
                elif k == "Tag":
                    continue  # the loader drops the quotes; compared in the C++ tests
                if k in c:
                    compared += 1
                    check(c[k] == v, "%s control %d key %s: loader %r, file %r" % (wname, ci, k, c[k], v))
    check(compared > 100 or not args.windows, "only %d fields compared" % compared)
    print("windows %d, controls %d, fields compared %d, defines %d" %
          (len(windows), sum(len(v) for v in filed.values()), compared, len(defines)))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
