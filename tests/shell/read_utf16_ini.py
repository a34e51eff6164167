#!/usr/bin/env python3
"""Reads a UTF-16LE settings file as another program would and prints what it holds.

    read_utf16_ini.py FILE SECTION   prints the section's "key=value" lines (UTF-8)

The file must start with the UTF-16LE byte-order mark; without it the reader prints "no-mark"
and exits with 2. Section names compare without case, keys and values are trimmed.
"""
import sys


def main():
    path, wanted = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\xff\xfe"):
        sys.stdout.write("no-mark\n")
        return 2
    text = data[2:].decode("utf-16-le")
    section = None
    out = []
    for raw in text.splitlines():
        line = raw.strip()
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1].strip()
            continue
        if section is not None and section.lower() == wanted.lower() and "=" in line:
            key, value = line.split("=", 1)
            out.append(key.strip() + "=" + value.strip() + "\n")
    sys.stdout.buffer.write("".join(out).encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
