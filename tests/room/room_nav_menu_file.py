#!/usr/bin/env python3
"""Writes the navigation menu file the room window test loads, each text enciphered in the
file's two layers with the web fixture's encoder (links.py): UTF-8, Base64, the link key, Base64.
Entry 0 is an item, entry 1 a sub-menu of six items. With "wide", entries 2 to 10 are items too
and entry 11 a sub-menu of three, whose commands lie past 10000.

  room_nav_menu_file.py FILE [wide]
"""
import base64
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fixtures", "community_web"))
import links  # noqa: E402


def menu_text(text):
    return links.encode_text(base64.b64encode(text.encode("utf-8")).decode("ascii")) if text else ""


def attrs(name, value):
    return 'name="%s" value="%s"' % (menu_text(name), menu_text(value))


subs = "\n".join("    <secnav %s />" % attrs("子项%d" % k, "http://127.0.0.1:8/sub/%d" % k) for k in range(6))
more = ""
if len(sys.argv) > 2 and sys.argv[2] == "wide":
    more = "".join("  <nav %s />\n" % attrs("条目%d" % n, "http://127.0.0.1:8/entry/%d" % n) for n in range(2, 11))
    late = "\n".join("    <secnav %s />" % attrs("后项%d" % k, "http://127.0.0.1:8/late/%d" % k) for k in range(3))
    more += "  <nav %s>\n%s\n  </nav>\n" % (attrs("更多", ""), late)
text = ('<?xml version="1.0" encoding="utf-8"?>\n<config>\n'
        '  <nav %s />\n  <nav %s>\n%s\n  </nav>\n%s</config>\n'
        % (attrs("首页", "http://127.0.0.1:8/home"), attrs("社区", ""), subs, more))
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write(text)
