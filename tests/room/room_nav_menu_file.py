#!/usr/bin/env python3
"""Writes the navigation menu file the room window test loads, each text enciphered in the
file's two layers with the web fixture's encoder (links.py): UTF-8, Base64, the link key, Base64.
Entry 0 is an item, entry 1 a sub-menu of six items.

  room_nav_menu_file.py FILE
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
text = ('<?xml version="1.0" encoding="utf-8"?>\n<config>\n'
        '  <nav %s />\n  <nav %s>\n%s\n  </nav>\n</config>\n'
        % (attrs("首页", "http://127.0.0.1:8/home"), attrs("社区", ""), subs))
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write(text)
