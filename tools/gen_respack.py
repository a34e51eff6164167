#!/usr/bin/env python3
"""Generates the program's resource pack into the run folder (standard library only).

Writes, under --out (the folder beside the executable):
  resource/config.db          the pack (SQLite): configuration values, settings fields, server
                              lines, levels, rights, gifts, templates, texts, emoticon tables,
                              picture, flash and sound paths (schema: src/platform/respack)
  resource/level/             level icons (BMP) and level pictures (GIF)
  resource/gift/              gift pictures and gift.html, whose gifts are "ormap://<id>/" links
  resource/flash/             a still picture per fireworks show and the dice folder
  resource/sound/coin.wav     the coin notice
  resource/sound/shake.wav    the window shake
  resource/help/service.html  the customer-service page used when no address is configured
  resource/nickname_terms.txt further pieces no nickname may hold (UTF-8, one a line)
  skins/ui/emotion/           the emoticon pictures (some animated)
  skins/ui/ActEmotions/       the sixteen fixed action-emoticon pictures

Everything is a pure function of the tables below: two runs write the same bytes. The skin
colours come from gen_skin.py's WNDCOLOR table, so "skins/color.ini" and the pack agree.

With --community FILE (the local community's file, tests/fixtures/fake_servers/community.conf
as the run command copies it) the pack points at that community instead: the login host lists,
login address text and port from its [community] section, and every web address (line check,
logo, updater and its digest, registration, help pages, the lobby's pages) at its web fixture,
with the paths of its [web] section.
"""

import argparse
import hashlib
import math
import os
import sqlite3
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_skin import WNDCOLOR, Canvas, write_bytes  # noqa: E402
from gif_writer import gif  # noqa: E402

SCHEMA = 1
WEB = "http://127.0.0.1:8080"

# ---------------------------------------------------------------------------------------------
# Configuration values read by key.

CONFIG = [
    ("REGISTER", WEB + "/register.php?from=client"),
    ("GET_LOGIN_ID", WEB + "/getid.php"),
    ("GETPASS_URL", WEB + "/getpass.php"),
    ("CLIENTSPID", "1"),
    ("SZ_APPLICATION_EXE", "Tolve001.exe"),
    ("SZ_APPLICATION_NAME", "视频社区"),
    ("UPDATE_CONFIG_XML_URL", WEB + "/update/config.xml"),
    # Empty: the client opens its own page of the resource folder.
    ("CUSTOMSERVICE_HELP_URL", ""),
    ("DOUBLELINE_INDETIFY_URL", WEB + "/line.php"),
] + [(name, str(value)) for name, value in WNDCOLOR]

# Settings fields by their field-table name (src/platform/respack/client_settings.h).
SETTINGS = [
    ("login_addresses", "127.0.0.1;"),
    ("login_port", 7001),
    ("maintenance_flag", 0),
    ("login_logo_flag", 0),
    ("login_logo_image_url", WEB + "/logo/loginlogo.gif"),
    ("login_logo_page_url", WEB + "/logo/loginlogo.htm"),
    ("updater_md5", ""),
    ("level_notice_period", 30),
    ("level_notice_total", 120),
    ("user_type", 0),
    ("navigation_page", WEB + "/lobby/navigate.php?"),
    ("game_page", WEB + "/lobby/game.php?"),
    ("lobby_page", WEB + "/lobby/page.php?"),
    ("lobby_home_page", WEB + "/lobby/home.php?"),
    ("lobby_page_1", WEB + "/lobby/page1.php?"),
    ("lobby_page_2", WEB + "/lobby/page2.php?"),
    ("lobby_page_3", WEB + "/lobby/page3.php?"),
    ("lobby_page_4", WEB + "/lobby/page4.php?"),
    ("recharge_page", WEB + "/pay/recharge.php?"),
    ("lobby_user_info_page", WEB + "/lobby/userinfo.php?"),
    ("lobby_chat_notice_page", WEB + "/lobby/notice.php?"),
    ("user_info_page", WEB + "/user/info.php?"),
    ("room_page_8426", WEB + "/room/page8426.php?"),
    ("room_page_8938", WEB + "/room/page8938.php?"),
    ("icon_explanation_page", WEB + "/help/icons.php?"),
    ("user_card_page", WEB + "/user/card.php?"),
    ("room_event_page", WEB + "/room/events.php?"),
    ("failure_page", WEB + "/help/connect.php?"),
    ("room_page_12522", WEB + "/room/page12522.php?"),
    ("user_list_page", WEB + "/room/userlist.php?"),
    ("snapshot_minutes", 5),
    ("image_server_host", "127.0.0.1"),
    ("image_server_port", 8081),
    ("entry_refused_page", WEB + "/help/refused.php?"),
    ("room_page_14578", WEB + "/room/page14578.php?"),
    ("user_list_page_2", WEB + "/room/userlist2.php?"),
    ("chat_notice_page", WEB + "/room/notice.php?"),
    ("room_page_16114", WEB + "/room/page16114.php?"),
    ("room_page_16626", WEB + "/room/page16626.php?"),
    ("lobby_room_list_page", WEB + "/lobby/home.php?"),
    ("room_management_page", WEB + "/room/manage.php?"),
    ("room_info_page", WEB + "/room/info.php?roomid="),
    ("room_property_page", WEB + "/room/property.php?"),
    ("recharge_page_1", WEB + "/pay/recharge1.php?"),
    ("recharge_page_2", WEB + "/pay/recharge2.php?"),
    ("rights_page", WEB + "/help/rights.php?"),
    ("shop_page", WEB + "/shop/index.php?"),
    ("props_page", WEB + "/shop/props.php?"),
    ("second_user_page", WEB + "/user/page2.php?"),
    ("currency_name", "金"),
    ("banned_words", "spamword;广告;"),
]

# (entry, line, seq, host, port): entry 0 the login hosts of line 0 ("电信") and 1 ("联通"),
# entries 1 and 2 the web base addresses of the navigation download for lines 0 and 1.
SERVER_LINES = [
    (0, 0, 1, "127.0.0.1", 7001),
    (0, 0, 2, "localhost", 7001),
    (0, 1, 1, "127.0.0.1", 7001),
    (1, 0, 1, WEB + "/nav/", 0),
    (2, 0, 1, WEB + "/nav2/", 0),
]

# ---------------------------------------------------------------------------------------------
# Levels: (level, name, title, sort, listed, quota). Every level the local community's accounts
# hold exists (tests/fixtures/fake_servers/community.conf: 1 to 6 and 9), and the two chat-limit
# levels 1000 and 2000.

LEVELS = [
    (1, "游客", "游客", 10, 0, 0),
    (2, "会员", "注册会员", 20, 0, 0),
    (3, "VIP", "VIP会员", 30, 0, 0),
    (4, "房间管理员", "房间管理员", 40, 1, 50),
    (5, "副房主", "副房主", 50, 1, 2),
    (6, "房主", "房主", 60, 1, 1),
    (9, "巡管", "全站巡管", 90, 0, 0),
    (1000, "新手", "新手会员", 12, 0, 0),
    (2000, "见习", "见习会员", 15, 0, 0),
]

# Rights by level: number -> (value, target rule). Members chat; managers administer the
# members below them; owners and the site level may do everything.
def merged(base, extra):
    out = dict(base)
    out.update(extra)
    return out


CHAT = {1: 1, 2: 1, 3: 1, 4: 1, 7: 1, 8: 1, 9: 1, 11: 1, 45: 1, 63: 1, 72: 1, 73: 1, 74: 1}
MEMBER = merged(CHAT, {6: 1, 10: 10, 12: 1, 28: 1, 51: 1, 52: 1, 60: 1, 67: 6, 70: 1000})
VIP = merged(MEMBER, {5: 1, 16: 60, 20: 1, 21: 1, 64: 1, 68: 1, 69: 1, 75: 1, 67: 8, 70: 500})
MANAGE_LOWER = [33, 35, 36, 43, 44, 46, 47, 48, 49, 79]
MANAGER = merged(VIP, {15: 1, 23: 1, 24: 1, 27: 1, 29: 1, 30: 1, 31: 1, 32: 1, 34: 1, 54: 1, 55: 1, 56: 1,
                       57: 1, 58: 1, 65: 1, 66: 1, 76: 1})
DEPUTY_LOWER = MANAGE_LOWER + [39, 41, 42]
OWNER_LOWER = DEPUTY_LOWER + [37, 38, 40]
ALL_RIGHTS = sorted(set(MANAGER) | set(OWNER_LOWER) | {2, 3, 4})


def rights_of(level):
    lower = []
    if level == 1:
        grant = {1: 1, 7: 1, 11: 1, 63: 1, 67: 4, 70: 3000}
    elif level in (1000, 2000):
        grant = merged(CHAT, {67: 4, 70: 2000})
    elif level == 2:
        grant = MEMBER
    elif level == 3:
        grant = VIP
    elif level == 4:
        grant, lower = MANAGER, MANAGE_LOWER
    elif level == 5:
        grant, lower = MANAGER, DEPUTY_LOWER
    elif level == 6:
        grant, lower = merged(MANAGER, {r: 1 for r in ALL_RIGHTS if r not in MANAGER}), OWNER_LOWER
    else:  # the site level: everything over everyone
        grant = merged(MANAGER, {r: 1 for r in ALL_RIGHTS if r not in MANAGER})
    rows = {r: (v, "any") for r, v in grant.items()}
    for r in lower:
        rows[r] = (rows.get(r, (1, "any"))[0], "lower")
    return sorted(rows.items())


# Gifts: (id, kind, price, unit, name, minimum). Kinds 1-4 and 6 are priced per piece, kind 4 are
# the props, kind 5 the cheque (its count is the amount, at least the minimum).
GIFTS = [
    (101, 1, 100, "朵", "玫瑰", 0),
    (102, 1, 500, "个", "蛋糕", 0),
    (201, 2, 1000, "辆", "跑车", 0),
    (202, 2, 3000, "艘", "游艇", 0),
    (301, 3, 20000, "座", "城堡", 0),
    (401, 4, 200, "个", "喇叭", 0),
    (402, 4, 800, "个", "烟花", 0),
    (403, 4, 50, "个", "臭鸡蛋", 0),
    (601, 6, 10, "个", "掌声", 0),
    (801, 5, 1, "张", "支票", 50000),
]

# Chat templates: (id, kind, text). Kinds 1 and 11 user events, 2 server notices, 3 big presents
# (id = the present).
CHAT_TEMPLATES = [
    (1, 1, "<font color=green>{<!3!>} 使用了 {<!9!>} 个道具</font>"),
    (2, 1, "<font color=green>{<!3!>} 送给 {<!4!>} {<!9!>} 个礼物</font>"),
    (3, 1, "<font color=green>{<!5!>} 在 {<!1!>} 踢出了 {<!6!>}</font>"),
    (4, 1, "<font color=green>{<!5!>}({<!7!>}) 送给 {<!6!>}({<!8!>}) {<!9!>} 个礼物，价值 {<!10!>}</font>"),
    (1, 11, "<font color=green>{<!3!>} 获得了 {<!10!>} 金币</font>"),
    (2, 11, "<font color=green>{<!5!>} 把 {<!6!>} 加为好友</font>"),
    (1, 2, "<font color=red>{<!3!>}({<!7!>}) 送给 {<!4!>}({<!8!>}) {<!9!>} 金币</font>"
           " {<!14!>}-{<!15!>}-{<!16!>} {<!17!>}:{<!18!>}:{<!19!>}"),
    (2, 2, "<font color=red>恭喜 {<!3!>} 获得 {<!10!>} 大奖！</font>"),
    (3, 2, "<font color=red>{<!3!>} 与 {<!4!>} 喜结良缘</font>"),
    (201, 3, "{<!3!>}({<!7!>}) 在 {<!1!>}({<!2!>}) 送给 {<!4!>}({<!8!>}) {<!9!>} 辆跑车"),
    (202, 3, "{<!3!>}({<!7!>}) 在 {<!1!>}({<!2!>}) 送给 {<!4!>}({<!8!>}) {<!9!>} 艘游艇"),
    (301, 3, "{<!3!>}({<!7!>}) 在 {<!1!>}({<!2!>}) 送给 {<!4!>}({<!8!>}) {<!9!>} 座城堡 ({<!10!>})"),
]


def gift_event_templates(gifts):
    """The user-event lines of each gift id: kind 1 heads the room's item announcement ("...，共 N
    name"), kind 11 is the event line itself. Props (kind 4) are used on someone, the cheque (kind
    5) carries its amount, everything else is given."""
    rows = []
    for gid, kind, _price, unit, name, _minimum in gifts:
        if kind == 4:
            head = "{<!5!>} 对 {<!6!>} 使用了 {<!9!>} %s%s" % (unit, name)
        elif kind == 5:
            head = "{<!5!>} 送给 {<!6!>} 一%s {<!9!>} 金币的%s ({<!10!>})" % (unit, name)
        else:
            head = "{<!5!>} 送给 {<!6!>} {<!9!>} %s%s" % (unit, name)
        rows.append((gid, 1, head))
        rows.append((gid, 11, "<font color=#9933CC>%s</font>" % head))
    return rows


CHAT_TEMPLATES += gift_event_templates(GIFTS)

# Entry lines by level ("0": the built-in line). Token 1 holds the level picture's tag.
ENTER_TEMPLATES = [
    (1, "0"),
    (2, "{<!1!>}<a href=ormaid://{<!3!>}>{<!2!>}</a>({<!3!>}) 进入房间"),
    (3, "{<!1!>}<font color=#CC6600>VIP会员</font> <a href=ormaid://{<!3!>}>{<!2!>}</a>({<!3!>}) 驾到 {<!4!>}"),
    (4, "{<!1!>}房间管理员 <a href=ormaid://{<!3!>}>{<!2!>}</a>({<!3!>}) 进入房间"),
    (5, "{<!1!>}副房主 <a href=ormaid://{<!3!>}>{<!2!>}</a>({<!3!>}) 进入房间"),
    (6, "{<!1!>}房主 <a href=ormaid://{<!3!>}>{<!2!>}</a>({<!3!>}) 回来了"),
    (9, "{<!1!>}巡管 <a href=ormaid://{<!3!>}>{<!2!>}</a> 进入房间"),
    (1000, "0"),
    (2000, "0"),
]

# The siege lines: 0 the siege bar's text, 1 the broadcast line of a siege. Tokens 1 and 2 are the
# two members' nicknames, 3 and 4 their ids, 5 the amount; the bar's 6 to 9 are the days, hours,
# minutes and seconds since the notice's time stamp.
ROOM_LINE_TEMPLATES = [
    (0, "<font color=#FFFF00>{<!1!>}({<!3!>}) 以 {<!5!>} 金币攻下了 {<!2!>}({<!4!>}) 的城池，"
        "已坚守 {<!6!>}天{<!7!>}小时{<!8!>}分{<!9!>}秒</font>"),
    (1, "<font color=red>{<!1!>}({<!3!>}) 以 {<!5!>} 金币攻下了 {<!2!>}({<!4!>}) 的城池！</font>"),
]

# Texts by id: the item names of the item announcements, one for every gift id (its name).
TEXTS = [(1, "道具")] + [(g[0], g[4]) for g in GIFTS]

ROOM_NOTICE = "欢迎来到视频社区，请文明聊天。"

# Emoticons: three categories; the first holds 67 (two pages of the 6 x 11 picker).
CATEGORIES = [(1, "默认", 1, 67), (2, "动物", 2, 60), (3, "符号", 3, 58)]
EMOTICON_COUNT = sum(c[3] for c in CATEGORIES)  # 185

# The sixteen fixed action emoticons: (first half, second half).
ACT_EMOTICONS = [
    ("拥抱", "一下"), ("亲了", "一口"), ("向", "鞠躬"), ("对", "挥手"),
    ("拍了拍", "的肩膀"), ("送给", "一朵花"), ("朝", "扔了个枕头"), ("请", "喝茶"),
    ("和", "握手"), ("对", "竖起大拇指"), ("给", "鼓掌"), ("向", "眨眼"),
    ("捏了捏", "的脸"), ("给", "唱了首歌"), ("对", "做鬼脸"), ("陪", "跳舞"),
]

FLASH_SHOWS = 6

# ---------------------------------------------------------------------------------------------
# Pictures and sound.


def hue(n):
    """A saturated colour for n, spread around the colour circle."""
    h = (n * 0.618034) % 1.0
    i = int(h * 6)
    f = h * 6 - i
    q, t = int(255 * (1 - f)), int(255 * f)
    return [(255, t, 40), (q, 255, 40), (40, 255, t), (40, q, 255), (t, 40, 255), (255, 40, q)][i % 6]


def face_frames(n, size=24):
    """A round face in colour n; every fifth one blinks (two frames)."""
    c = (size - 1) / 2.0
    frames = []
    for blink in ((False, True) if n % 5 == 0 else (False,)):
        rows = []
        for y in range(size):
            row = []
            for x in range(size):
                d = math.hypot(x - c, y - c)
                px = 0
                if d <= c - 0.5:
                    px = 1
                    eye = (abs(x - (c - 4)) < 1.5 or abs(x - (c + 4)) < 1.5)
                    if eye and (abs(y - (c - 3)) < (0.6 if blink else 1.6)):
                        px = 2
                    if abs(d - 6) < 0.8 and y > c + 1:
                        px = 2
                elif d <= c + 0.5:
                    px = 3
                row.append(px)
            rows.append(row)
        frames.append(rows)
    return frames


def emoticon_gif(n):
    return gif(24, 24, [(255, 255, 255), hue(n), (40, 40, 40), (90, 90, 90)], face_frames(n))


def badge_gif(n, size=16):
    rows = [[1 if 2 <= x < size - 2 and 2 <= y < size - 2 else (3 if x in (1, size - 2) or y in (1, size - 2) else 0)
             for x in range(size)] for y in range(size)]
    return gif(size, size, [(255, 255, 255), hue(n), (0, 0, 0), (60, 60, 60)], [rows])


def level_bmp(level, variant):
    cv = Canvas(16, 16, (255, 0, 255))
    colour = hue(level + variant * 7)
    cv.fill(2, 2, 14, 14, colour)
    cv.frame(2, 2, 14, 14, (40, 40, 40))
    for i in range(min(level, 5) if level < 1000 else 1):
        cv.dot(4 + 2 * i, 7, (255, 255, 255))
    return cv.bmp()


def tone_wav(freq=880, ms=120, rate=22050):
    frames = bytearray()
    count = rate * ms // 1000
    for i in range(count):
        fade = min(1.0, (count - i) / (rate * 0.02))
        v = int(12000 * fade * math.sin(2 * math.pi * freq * i / rate))
        frames += struct.pack("<h", v)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(frames)) + frames
    return b"RIFF" + struct.pack("<I", len(body)) + body


def gift_html(gifts):
    """The gift panel's catalogue, sized for its 208 x 134 pane: a grid of four gifts a row, each
    its picture over its name, linked as "ormap://<id>/". Each link's id says which gift the
    element is, for a test that clicks one."""
    items = "".join('<a id="gift%d" href="ormap://%d/"><img src="%d.gif" alt="">%s</a>' % (g[0], g[0], g[0], g[4])
                    for g in gifts)
    style = ("body{margin:2px;background:#fff;font-size:12px;overflow-x:hidden}"
             "a{display:inline-block;width:49px;height:42px;text-align:center;vertical-align:top;"
             "color:#333;text-decoration:none;white-space:nowrap;overflow:hidden}"
             "a:hover{background:#fde8ef}"
             "img{display:block;width:24px;height:24px;margin:2px auto 1px;border:0;image-rendering:pixelated}")
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>礼物</title>\n<style>%s</style></head>\n"
            "<body>\n%s\n</body></html>\n" % (style, items)).encode("utf-8")


SERVICE_HTML = ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>客服中心</title></head>\n"
                "<body><h1>客服中心</h1><p>如有问题，请联系社区客服。</p></body></html>\n").encode("utf-8")

# ---------------------------------------------------------------------------------------------

SCHEMA_SQL = """
CREATE TABLE meta(key TEXT PRIMARY KEY, value);
CREATE TABLE config(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE client_settings(field TEXT PRIMARY KEY, value NOT NULL);
CREATE TABLE server_lines(entry INTEGER, line INTEGER, seq INTEGER, host TEXT, port INTEGER,
                          PRIMARY KEY(entry, line, seq));
CREATE TABLE levels(level INTEGER PRIMARY KEY, name TEXT, title TEXT, sort INTEGER, listed INTEGER,
                    quota INTEGER, picture TEXT, icon1 TEXT, icon2 TEXT);
CREATE TABLE rights(level INTEGER, right_no INTEGER, value INTEGER, target TEXT,
                    PRIMARY KEY(level, right_no));
CREATE TABLE gifts(id INTEGER PRIMARY KEY, kind INTEGER, price INTEGER, unit TEXT, name TEXT,
                   minimum INTEGER, picture TEXT, info TEXT);
CREATE TABLE chat_templates(id INTEGER, kind INTEGER, text TEXT, PRIMARY KEY(id, kind));
CREATE TABLE enter_templates(level INTEGER PRIMARY KEY, text TEXT);
CREATE TABLE room_line_templates(kind INTEGER PRIMARY KEY, text TEXT);
CREATE TABLE texts(id INTEGER PRIMARY KEY, text TEXT);
CREATE TABLE room_notice(text TEXT);
CREATE TABLE emoticon_categories(id INTEGER PRIMARY KEY, name TEXT, seq INTEGER);
CREATE TABLE emoticons(id INTEGER PRIMARY KEY, category INTEGER, tooltip TEXT, image INTEGER);
CREATE TABLE images(key INTEGER PRIMARY KEY, path TEXT);
CREATE TABLE act_emoticons(id INTEGER PRIMARY KEY, text TEXT, tooltip1 TEXT, tooltip2 TEXT, image INTEGER);
CREATE TABLE flash_paths(idx INTEGER PRIMARY KEY, path TEXT);
CREATE TABLE sounds(id INTEGER PRIMARY KEY, path TEXT);
"""

ACT_IMAGE_KEY = 10000  # picture keys of action emoticons start here; emoticons use their ids


# Nickname pieces that would let a member pass for the site or its staff, some in variant
# writings; the personal settings dialog refuses a nickname that holds one of them.
NICKNAME_TERMS = [
    "官方",
    "官fang",
    "guanfang",
    "站长",
    "站zhang",
    "系统消息",
    "系统公告",
    "超管",
    "运营",
    "值班",
    "admin",
]


def build(out):
    files = {}  # path under out -> bytes

    def add(rel, data):
        files[rel] = data
        return rel

    level_rows = []
    for level, name, title, sort, listed, quota in LEVELS:
        pic = add("resource/level/%d.gif" % level, badge_gif(level))
        i1 = add("resource/level/%d_1.bmp" % level, level_bmp(level, 0))
        i2 = add("resource/level/%d_2.bmp" % level, level_bmp(level, 1))
        level_rows.append((level, name, title, sort, listed, quota, pic, i1, i2))

    rights_rows = [(level, r, v, t) for level, *_ in LEVELS for r, (v, t) in rights_of(level)]

    gift_rows = []
    for gid, kind, price, unit, name, minimum in GIFTS:
        pic = add("resource/gift/%d.gif" % gid, badge_gif(gid))
        gift_rows.append((gid, kind, price, unit, name, minimum, pic, "%s，每%s%d金币" % (name, unit, price)))
    add("resource/gift/gift.html", gift_html(GIFTS))

    image_rows, emoticon_rows, n = [], [], 1
    for cid, cname, seq, count in CATEGORIES:
        for _ in range(count):
            rel = add("skins/ui/emotion/%d.gif" % n, emoticon_gif(n))
            image_rows.append((n, rel))
            emoticon_rows.append((n, cid, "%s %d" % (cname, n), n))
            n += 1
    assert n - 1 == EMOTICON_COUNT == 185

    act_rows = []
    for i, (first, second) in enumerate(ACT_EMOTICONS, start=1):
        rel = add("skins/ui/ActEmotions/%d.gif" % i, emoticon_gif(200 + i))
        image_rows.append((ACT_IMAGE_KEY + i, rel))
        act_rows.append((i, "", first, second, ACT_IMAGE_KEY + i))

    flash_rows = [(i, add("resource/flash/show%d.gif" % i, badge_gif(500 + i, 32))) for i in range(FLASH_SHOWS)]
    add("resource/flash/dice/dice.gif", badge_gif(600, 32))
    flash_rows.append((6, "resource/flash/dice/"))
    sound_rows = [(1, add("resource/sound/coin.wav", tone_wav()))]
    # The window shake's sound.
    sound_rows.append((134, add("resource/sound/shake.wav", tone_wav(523, 200))))
    add("resource/help/service.html", SERVICE_HTML)
    add("resource/nickname_terms.txt", "".join(t + "\n" for t in NICKNAME_TERMS).encode("utf-8"))

    for rel, data in sorted(files.items()):
        write_bytes(os.path.join(out, rel), data)

    db_path = os.path.join(out, "resource", "config.db")
    tmp = db_path + ".tmp"
    if os.path.exists(tmp):
        os.remove(tmp)
    con = sqlite3.connect(tmp)
    con.execute("PRAGMA page_size=4096")
    con.executescript(SCHEMA_SQL)
    con.execute("INSERT INTO meta VALUES('schema', ?)", (SCHEMA,))
    con.executemany("INSERT INTO config VALUES(?, ?)", CONFIG)
    con.executemany("INSERT INTO client_settings VALUES(?, ?)", SETTINGS)
    con.executemany("INSERT INTO server_lines VALUES(?, ?, ?, ?, ?)", SERVER_LINES)
    con.executemany("INSERT INTO levels VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)", level_rows)
    con.executemany("INSERT INTO rights VALUES(?, ?, ?, ?)", rights_rows)
    con.executemany("INSERT INTO gifts VALUES(?, ?, ?, ?, ?, ?, ?, ?)", gift_rows)
    con.executemany("INSERT INTO chat_templates VALUES(?, ?, ?)", CHAT_TEMPLATES)
    con.executemany("INSERT INTO enter_templates VALUES(?, ?)", ENTER_TEMPLATES)
    con.executemany("INSERT INTO room_line_templates VALUES(?, ?)", ROOM_LINE_TEMPLATES)
    con.executemany("INSERT INTO texts VALUES(?, ?)", TEXTS)
    con.execute("INSERT INTO room_notice VALUES(?)", (ROOM_NOTICE,))
    con.executemany("INSERT INTO emoticon_categories VALUES(?, ?, ?)", [c[:3] for c in CATEGORIES])
    con.executemany("INSERT INTO emoticons VALUES(?, ?, ?, ?)", emoticon_rows)
    con.executemany("INSERT INTO images VALUES(?, ?)", image_rows)
    con.executemany("INSERT INTO act_emoticons VALUES(?, ?, ?, ?, ?)", act_rows)
    con.executemany("INSERT INTO flash_paths VALUES(?, ?)", flash_rows)
    con.executemany("INSERT INTO sounds VALUES(?, ?)", sound_rows)
    con.commit()
    con.execute("VACUUM")
    con.close()
    os.replace(tmp, db_path)


FIXTURES_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures")
COMMUNITY_WEB_DIR = os.path.join(FIXTURES_DIR, "community_web")


def community_tables(path):
    """CONFIG, SETTINGS and SERVER_LINES pointed at the community of the file."""
    sys.path.insert(0, os.path.join(FIXTURES_DIR, "fake_servers"))
    from community_file import read_sections

    sections = read_sections(path)
    c, w = sections.get("community", {}), sections.get("web", {})
    host = c.get("host", "127.0.0.1")
    login_port = int(c.get("login_port", 17001))
    web = "http://%s:%d" % (host, int(c.get("web_port", 17080)))

    def rebase(value):
        return web + value[len(WEB):] if isinstance(value, str) and value.startswith(WEB) else value

    def page(key, default):
        return web + w.get(key, default)

    payload = os.path.join(COMMUNITY_WEB_DIR, w.get("updater_payload", "community/updater_payload.bin"))
    with open(payload, "rb") as f:
        digest = hashlib.md5(f.read()).hexdigest()

    config = dict((k, rebase(v)) for k, v in CONFIG)
    config.update({
        # The client appends its query with "&".
        "REGISTER": page("register", "/register.htm") + "?from=client",
        "GET_LOGIN_ID": page("getid", "/help/getid.htm"),
        "GETPASS_URL": page("getpass", "/help/getpass.htm"),
        "CUSTOMSERVICE_HELP_URL": page("help", "/help/service.htm"),
        # The client appends "\OMupdate.exe".
        "UPDATE_CONFIG_XML_URL": page("update", "/update"),
        "DOUBLELINE_INDETIFY_URL": page("line", "/line.htm"),
    })
    settings = dict((k, rebase(v)) for k, v in SETTINGS)
    settings.update({
        "login_addresses": host + ";",
        "login_port": login_port,
        "login_logo_flag": 1,
        "login_logo_image_url": page("logo_image", "/logo/loginlogo.gif"),
        "login_logo_page_url": page("logo_page", "/logo/loginlogo.htm"),
        "updater_md5": digest,
        "image_server_host": host,
    })
    nav = w.get("nav", "/nav/")
    lines = [
        (0, 0, 1, host, login_port),
        (0, 1, 1, host, login_port),
        (1, 0, 1, web + nav, 0),
        (2, 0, 1, web + nav, 0),
    ]
    return list(config.items()), list(settings.items()), lines


def main(argv):
    global CONFIG, SETTINGS, SERVER_LINES
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", required=True, help="the run folder (beside the executable)")
    ap.add_argument("--community", help="point the pack at the local community of this file")
    args = ap.parse_args(argv)
    if args.community:
        CONFIG, SETTINGS, SERVER_LINES = community_tables(args.community)
    build(args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
