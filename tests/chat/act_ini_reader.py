#!/usr/bin/env python3
"""Reads an action-emoticon catalogue the way an outside tool would, without the program's code:
the file must start with the UTF-16LE mark and decode as UTF-16LE; its lines end in CRLF.

Prints "emotion_num=<value or missing>", then one line per numbered section in ascending order,
"<section>|<path>|<tooltip1>|<tooltip2>" (a missing key as "-"), then "other=<names>" with the
remaining section names (besides "common"), comma-joined, in file order. Exits 1 when the file is
not such a file.
"""

import sys


def main(path):
    data = open(path, "rb").read()
    if not data.startswith(b"\xff\xfe"):
        print("no UTF-16LE mark")
        return 1
    text = data[2:].decode("utf-16-le")
    body = text[:-2] if text.endswith("\r\n") else text
    if "\n" in body.replace("\r\n", ""):
        print("a line does not end in CRLF")
        return 1
    sections, order, current = {}, [], None
    for line in body.split("\r\n"):
        line = line.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("[") and "]" in line:
            current = line[1:line.index("]")].strip()
            if current in sections:
                print("section %s twice" % current)
                return 1
            sections[current] = {}
            order.append(current)
            continue
        if current is not None and "=" in line:
            key, value = line.split("=", 1)
            sections[current][key.strip().lower()] = value.strip()
    common = sections.get("common", {})
    out = ["emotion_num=%s" % common.get("emotion_num", "missing")]
    numbered = sorted((int(s), s) for s in order if s.isdigit())
    for _, name in numbered:
        keys = sections[name]
        out.append("|".join([name] + [keys.get(k, "-") for k in ("path", "tooltip1", "tooltip2")]))
    out.append("other=" + ",".join(s for s in order if not s.isdigit() and s != "common"))
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
