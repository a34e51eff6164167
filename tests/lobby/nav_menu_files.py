#!/usr/bin/env python3
"""Writes the navigation menu files the menu test reads, each text enciphered in the file's two
layers with the web fixture's encoder (links.py): UTF-8, Base64, the link key, Base64.

  nav_menu_files.py FOLDER
"""
import base64
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fixtures", "community_web"))
import links  # noqa: E402


def menu_text(text):
    if text == "":
        return ""
    return links.encode_text(base64.b64encode(text.encode("utf-8")).decode("ascii"))


def attrs(name, value):
    return 'name="%s" value="%s"' % (menu_text(name), menu_text(value))


def nav(name, value, children=()):
    if not children:
        return "  <nav %s />" % attrs(name, value)
    inner = "\n".join("    <secnav %s />" % attrs(n, v) for n, v in children)
    return "  <nav %s>\n%s\n  </nav>" % (attrs(name, value), inner)


def document(navs):
    return '<?xml version="1.0" encoding="utf-8"?>\n<config>\n%s\n</config>\n' % "\n".join(navs)


def write(folder, name, text):
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    # 52 top-level items: the 52nd is not shown.
    write(folder, "limits.xml", document([nav("条目%d" % i, "http://web.test/%d" % i) for i in range(52)]))
    games = [("  ", "http://web.test/blank"), ("无链接", "")]
    games += [("游戏%d" % k, "http://web.test/game/%d" % k) for k in range(22)]
    write(folder, "mixed.xml", document([
        nav(" 首页 ", "http://web.test/home"),        # trimmed caption, the link kept as it is
        nav("", " http://web.test/empty "),           # an item with an empty caption
        nav("游戏", "", games),                         # 21 of 22 usable items shown
        nav("   ", ""),                                 # a blanks-only caption counts as empty
        nav("首页", "http://web.test/second"),          # the first caption keeps its link
        nav("空菜单", ""),                              # an empty sub-menu
        nav("", ""),                                    # skipped
    ]))
    write(folder, "noroot.xml", '<?xml version="1.0"?>\n<menu><nav name="x" value="y"/></menu>\n')
    write(folder, "broken.xml", "<config><nav name=")
    # A layer longer than 511 bytes decodes as empty, so this item has an empty caption.
    write(folder, "long.xml", document([nav("长" * 200, "http://web.test/long"), nav("短", "http://web.test/short")]))
    # The downloaded copy: different entries, for the next start.
    write(folder, "fresh.xml", document([nav("新条目", "http://web.test/fresh")]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
