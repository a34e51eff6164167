#!/usr/bin/env python3
"""Journeys 7 to 9 with two real clients in room 4001: management, the personal dialogs, leaving
and quitting.

  j7_j9_admin_personal_quit.py RUN_FOLDER

The local community as the run command starts it (relays, fake server with its control input
open, web fixture). Member A is the demo account, owner of room 4001; member B is bob. Both log in
with their saved accounts and enter room 4001 through their lobbies' links.

J7 management: A's room management dialog changes the notice and the room's name (B's title and
notice follow the server's 0x1024), adds B as room manager and takes him off again (0x1015 at the
server, the list lines in both chats; B's open personal settings stop offering the manager
identity), mutes B (his chat is refused, his usersetting.ini says
"fbd" 1) and lifts it ("fbd" 0). A kicks B through the user list's member menu: B's connection
ends, he sees the kick box and the lobby, A sees the expel line; B's way back is refused until A
takes him off the kicked list. A's automatic chat line is in A's omlocal.db (the sqlite3 tool) and,
sent from A's preset phrases, reaches B.
J8 personal: A's personal settings save a new nickname and colour (0x101F at the server, 0x1021 to
the room; B's user list shows A's row with the new nickname in the new colour); B's colour combo is
disabled. B writes a custom reply with two emoticons (usersetting.ini
keeps it with the message-number marker); A's line to B is answered with it, its codes numbered
with the number B's client gave the line. B on the public microphone: A opens B's information from
B's video window and from the user list (the web fixture's query), then the rights and spending
dialogs; an exchange of 10 gift coins moves A's balances after the server's 0x105B. The member
whose nickname holds markup shows as it stands in B's user list and chat line.
J9 leave and quit: B leaves with the room window's close button (0x101C; his row leaves A's user
list; the lobby's saved page is asked for again); A ends the program with the lobby's close
button, B with his tray icon's menu (退出), status 0 within 10 s each.
"""
import os
import re
import struct
import subprocess
import sys
import time
import unittest

import driver
from driver import (LOBBY, ROOM, Client, Community, Processes, centre, click, key, note_seen, noted,
                    noted_prefix, read_ini, received, run_under_xvfb, screenshot, start_tray, type_text,
                    wait_for, xdotool)

RUN = None
A_PLACE, B_PLACE = (0, 0), (800, 260)
DEMO, BOB, MARKUP = 10001, 1002, 10005
MANAGER_LEVEL = 4  # the pack's 房间管理员
ROOM_ID = 4001

# Skin windows and their controls (tools/gen_skin.py).
ROOM_TITLE = 1013
ROOM_LIST_BUTTON = 1002
ROOM_CLOSE = 1019
CHAT_INPUT = 1021
CHAT_TARGET = 1031
CHAT_REPLY_BUTTON = 1034
ROOM_CONTROL = 1042
MANAGE_BUTTON = 1044
USER_PANEL = 1050
MESSAGE_BOX = 1164
MESSAGE_TEXT = 1167
MESSAGE_LINK = 1168
MESSAGE_OK = 1165
MANAGER = 1127
MANAGER_TABS = {1134: 1130, 1142: 1131, 1145: 1132, 1174: 1133}
MANAGER_SAVE = 1128
MANAGER_CANCEL = 1129
USERS_TAB, DECLARE_TAB, PROPERTY_TAB, CHAT_TAB = 1134, 1142, 1145, 1174
UM_KIND, UM_USERID, UM_ADD, UM_REMOVE, UM_LIST = 1135, 1136, 1137, 1139, 1141
NOTICE_EDIT = 1143
ROOM_NAME_EDIT = 1146
CM_LINES, CM_ADD = 1175, 1176
MENU_CLASS = "#32768"
# The room window's buttons and the personal dialogs.
MYINFO_BUTTON, MYCOST_BUTTON, MYRIGHT_BUTTON = 1015, 1016, 1017
SET_MY_INFO = 1094
SMI_SAVE, SMI_NICK, SMI_COLOUR, SMI_CANCEL, SMI_IDENTITY = 1095, 1096, 1097, 1099, 1101
REPLY_EDITOR = 1216
UDR_EMOTION, UDR_SAVE = 1217, 1218
USER_INFO = 1058
UI_OK = 1059
MY_RIGHT = 1092
MR_CLOSE = 1093
MY_COST = 1102
MC_AMOUNT, MC_EXCHANGE, MC_BALANCE, MC_RESULT, MC_CLOSE = 1103, 1104, 1105, 1106, 1107
CHAT_PRIVATE = 1029
MIC_BUTTON = 1043
COINS, GIFT_COINS = 1048, 1049
VIDEO = 1067
VIDEO_TITLE, VIDEO_AREA = 1072, 1074
EMOTION_PAGE = "OVEmotionViewer 1.x"
EMOTION_CELL = 29
MIC_MENU = ["上公麦", "上私麦", "好友麦", "下麦"]
REPLY_MENU_CUSTOM = 6  # the five preset replies, then 自定义回复
VIDEO_MENU = ["看看这家伙的老底", "复制用户号码", "复制用户昵称", "投她一票", "收麦"]
MARKUP_NAME = "<b>x</b>&amp;"
LIST_VIEW = "SysListView32"
HEADER = "SysHeader32"
CHAT_VIEW = "OrmaChatView"
RICH_EDIT = "RichEdit50W"

# The user list's member menu, its selectable items in order (separators are passed over).
MEMBER_MENU = ["看看这家伙的老底", "复制用户昵称", "复制用户号码", "请求私聊，看看长的怎样", "投她一票",
               "这小子是这里常客，把他加管理吧", "递麦", "收麦", "加入黑名单", "禁言十分钟,这个人很烦", "屏蔽",
               "踢出房间，这个人违规"]
KICK_BOX = "对不起,您被 管理员 踢出房间!"
KICK_RULES = "点此查看聊天室管理条例"
KICKED_RECENTLY = "您已被踢出房间,请稍后进入!"
STILL_MUTED = "对不起，你还在被禁言中，现在不能发言，请稍后再试!"


class AdminPersonalQuit(driver.TwoMembersGroup):
    level = 6  # A's level (the room owner's) until the personal settings choose another
    @classmethod
    def setUpClass(cls):
        cls.procs = Processes()
        cls.community = None
        cls.a = cls.b = None
        try:
            start_tray(cls.procs)
            driver.point_clients_at_sound_daemon()
            cls.community = Community(RUN, cls.procs, "j7")
            # B may also act as a room manager (a further identity of his): his personal settings
            # offer it until he is taken off the managers' list.
            driver.set_section_values(cls.community.file, "account bob", {"templevel": str(MANAGER_LEVEL)})
            cls.community.start()
            cls.links = cls.community.lobby_links()
            cls.a = Client(cls.community, "a", "demo", "demo123").start()
            cls.a.login(A_PLACE)
            cls.b = Client(cls.community, "b", "bob", "hunter2").start()
            cls.b.login(B_PLACE)
            # Entering is J3's; here both go in through their room lists' links.
            for member in (cls.a, cls.b):
                cls.enter(member)
        except BaseException:
            cls.tearDownClass()
            raise

    # ---- helpers -------------------------------------------------------------------------------

    @classmethod
    def enter(cls, member, room=4001, expect=ROOM):
        """Clicks the room's link in the member's lobby (房间列表 first when the lobby shows its
        saved page instead of the list) and waits for the window `expect`: the room window, with
        its panes written to, or a box."""
        href = cls.links["room-%d" % room]
        lobby = member.wait_skin(LOBBY)
        assert lobby, "%s: no lobby" % member.name
        if not member.find_link(href, lobby, bound=10):
            member.click_control(lobby, ROOM_LIST_BUTTON)
        member.click_link(href, lobby)
        if not member.wait_skin(expect, 30):
            print("J7: %s's click on room %d's link had no effect" % (member.name, room), file=sys.stderr)
            member.click_link(href, member.wait_skin(LOBBY))
        shown = member.wait_skin(expect, 60)
        assert shown, "%s: no window %d:\n%s" % (member.name, expect, member.output())
        if expect == ROOM:
            assert wait_for(lambda: cls.chat_text(member), 60), "%s: the room's panes stay empty" % member.name
        return shown

    @staticmethod
    def chat_views(member):
        tree = member.tree()
        room = tree.one_skin(ROOM)
        if not room:
            return []
        return [w for w in tree.descendants(room["hwnd"]) if w["class"] == CHAT_VIEW and tree.shown(w)]

    @classmethod
    def chat_text(cls, member):
        """The text of every chat view of the member's room window, one after the other."""
        texts = []
        for w in cls.chat_views(member):
            answer = member.inspect.ask("chat %d" % w["hwnd"])
            if answer.get("ok"):
                texts.append(answer.get("text", ""))
        return "\n".join(texts)

    def wait_chat(self, member, *parts, bound=30, after=""):
        """Waits until the member's room holds one more chat line with every part than the
        text `after` (what its panes held before) did."""
        def count(text):
            return sum(1 for line in text.splitlines() if all(p in line for p in parts))
        already = count(after)
        found = wait_for(lambda: count(self.chat_text(member)) > already, bound, step=0.3)
        self.assertTrue(found, "%s: no new chat line with %r:\n%s" % (member.name, parts,
                                                                      self.chat_text(member)[-2000:]))

    def control(self, member, parent_skin, control_id):
        tree = member.tree()
        parent = tree.one_skin(parent_skin)
        self.assertIsNotNone(parent, "%s: no window %d" % (member.name, parent_skin))
        w = tree.control(parent["hwnd"], control_id)
        self.assertIsNotNone(w, "%s: no control %d in %d" % (member.name, control_id, parent_skin))
        return w

    def click_in(self, member, parent_skin, control_id):
        w = self.control(member, parent_skin, control_id)
        click(*centre(w["rect"]))
        return w

    def replace_text(self, member, parent_skin, control_id, text):
        """Clicks into an edit, selects all it holds and types `text` over it; waits until the
        edit holds it."""
        self.click_in(member, parent_skin, control_id)
        key("ctrl+a")
        type_text(text)
        held = wait_for(lambda: self.control(member, parent_skin, control_id)["text"] == text, 10)
        self.assertTrue(held, "%s: the edit %d holds %r" % (member.name, control_id,
                                                            self.control(member, parent_skin, control_id)["text"]))

    def popup_menu(self, member, bound=20):
        def look():
            tree = member.tree()
            return next((w for w in tree.all if w["class"] == MENU_CLASS and tree.shown(w)), None)
        return wait_for(look, bound)

    def choose_from_menu(self, member, items, item):
        """Chooses `item` of an open popup menu with the keyboard, as a member may: Down to it,
        then Return. `items` are the menu's selectable items in order."""
        self.assertTrue(self.popup_menu(member), "%s: no menu came up" % member.name)
        for _ in range(items.index(item) + 1):
            key("Down")
        key("Return")
        self.assertTrue(wait_for(lambda: self.popup_menu(member, 0) is None, 20), "%s: the menu stays" % member.name)

    def plain_box_text(self, member, bound=30):
        """Confirms a plain message box with Enter; false when none shows."""
        return member.dismiss_plain_box(bound)

    def open_manager(self, page):
        """A clicks 房间管理 and the tab of `page`; returns the page once shown."""
        a = self.a
        if not a.tree().one_skin(MANAGER):
            self.click_in(a, ROOM_CONTROL, MANAGE_BUTTON)
            self.wait_skin(a, MANAGER, "room management dialog")
        if not a.tree().one_skin(page):
            self.click_in(a, MANAGER, MANAGER_TABS[page])
        shown = self.wait_skin(a, page, "management page %d" % page, 20)
        note_seen(a.inspect)
        return shown

    def close_manager(self, button=MANAGER_CANCEL):
        self.click_in(self.a, MANAGER, button)
        self.assertTrue(self.a.gone_skin(MANAGER), "the management dialog stays")

    def dropped_list(self, member):
        tree = member.tree()
        return next((w for w in tree.all if w["class"] == "ComboLBox" and not w["parent"] and tree.shown(w)), None)

    def choose_in_combo(self, member, parent_skin, combo_id, text, first=False):
        """Chooses the entry `text` of a drop-down list as a member does with the keyboard: the
        combo clicked open, Home, Down until it shows, Return; the list closed again. The first
        entry (`first`) is clicked instead."""
        combo = self.control(member, parent_skin, combo_id)
        if combo["text"] == text:
            return
        click(*centre(combo["rect"]))
        self.assertTrue(wait_for(lambda: self.dropped_list(member), 10), "%s: combo %d did not open" %
                        (member.name, combo_id))
        if first:
            listed = self.dropped_list(member)
            click(listed["rect"][0] + 20, listed["rect"][1] + 6)
            self.assertTrue(wait_for(lambda: self.dropped_list(member) is None, 10), "%s: combo %d stays open" %
                            (member.name, combo_id))
            self.assertEqual(self.control(member, parent_skin, combo_id)["text"], text)
            return
        key("Home")
        for _ in range(16):
            if wait_for(lambda: self.control(member, parent_skin, combo_id)["text"] == text, 1):
                break
            key("Down")
        key("Return")
        self.assertTrue(wait_for(lambda: self.dropped_list(member) is None, 10), "%s: combo %d stays open" %
                        (member.name, combo_id))
        self.assertEqual(self.control(member, parent_skin, combo_id)["text"], text)

    def choose_kind(self, text):
        """Chooses a list in the members page's kind combo."""
        self.choose_in_combo(self.a, USERS_TAB, UM_KIND, text)

    def list_rows_top(self, member, parent_skin, list_id=None):
        """(list window, the first row's y) of a list view: the row band starts below its header."""
        tree = member.tree()
        parent = tree.one_skin(parent_skin)
        lists = [w for w in tree.descendants(parent["hwnd"]) if w["class"] == LIST_VIEW and tree.shown(w) and
                 (list_id is None or w["id"] == list_id)]
        self.assertTrue(lists, "%s: no list in %d" % (member.name, parent_skin))
        header = [w for w in tree.descendants(lists[0]["hwnd"]) if w["class"] == HEADER]
        top = header[0]["rect"][3] if header and tree.shown(header[0]) else lists[0]["rect"][1]
        return lists[0], top

    def click_first_row(self, member, parent_skin, list_id):
        view, top = self.list_rows_top(member, parent_skin, list_id)
        click(view["rect"][0] + 30, top + 6)

    def member_row(self, member, nickname):
        """The screen point of the member's row with that nickname in the room's user list:
        a click on a row makes its member the chat's target (the target combo shows his name).
        The rows shown are clicked from the top; then Down moves the selection past the last one
        clicked, scrolling the list, and the rows shown are clicked again, until it does."""
        for attempt in range(3):
            view, top = self.list_rows_top(member, USER_PANEL)
            left, _, right, bottom = view["rect"]
            x = left + 60
            click(x, top + 3)
            # Up to the first row (the list shows a row or two at a time).
            for _ in range(8):
                key("Up")
            seen = []
            for _ in range(6):
                seen.append(self.control(member, CHAT_INPUT, CHAT_TARGET)["text"])
                for y in range(top + 3, bottom - 2, 5):
                    click(x, y)
                    if wait_for(lambda: self.control(member, CHAT_INPUT, CHAT_TARGET)["text"] == nickname, 0.6):
                        return x, y
                key("Down")
            print("J7-J8: %s found no row of %r (targets %r), looks again" % (member.name, nickname, seen),
                  file=sys.stderr)
        self.fail("%s: no row of %s in the user list" % (member.name, nickname))

    def target_everyone(self, member):
        """Chooses 所有人 in the member's chat target combo (a member who left the room leaves it
        empty). The chat input keeps Return for sending, so the entry is clicked."""
        self.choose_in_combo(member, CHAT_INPUT, CHAT_TARGET, "所有人", first=True)

    def ini_value(self, member, section, key_name):
        path = os.path.join(member.folder, "usersetting.ini")
        try:
            return read_ini(path).get(section, {}).get(key_name)
        except (OSError, ValueError):
            return None

    def send_line(self, member, text):
        """Types a line into the member's chat input and presses Enter."""
        edit = self.control(member, CHAT_INPUT, 1000)
        click(*centre(edit["rect"]))
        type_text(text)
        self.assertTrue(wait_for(lambda: text in self.control(member, CHAT_INPUT, 1000)["text"], 10),
                        "%s's chat input holds %r" % (member.name, self.control(member, CHAT_INPUT, 1000)["text"]))
        key("Return")

    # ---- J7 ------------------------------------------------------------------------------------

    def test_j7_1_notice_and_properties(self):
        a, b, frames = self.a, self.b, self.community.frames
        frames.skip()
        # The notice: B's room shows it once the server's 0x1024 came.
        self.open_manager(DECLARE_TAB)
        notice = "J7 notice 2026"
        self.replace_text(a, DECLARE_TAB, NOTICE_EDIT, notice)
        screenshot(a.inspect, "j7_management_dialog")
        self.click_in(a, MANAGER, MANAGER_SAVE)
        self.assertTrue(a.gone_skin(MANAGER), "the management dialog stays")
        self.assertTrue(frames.wait_line(received(0x1022)), frames.text()[-3000:])
        self.wait_chat(b, notice)
        # The room's name: B's title follows.
        self.open_manager(PROPERTY_TAB)
        name = "J7 room"
        self.replace_text(a, PROPERTY_TAB, ROOM_NAME_EDIT, name)
        self.click_in(a, MANAGER, MANAGER_SAVE)
        self.assertTrue(a.gone_skin(MANAGER), "the management dialog stays")
        self.assertTrue(frames.wait_line(received(0x1022)), frames.text()[-3000:])
        self.assertTrue(wait_for(lambda: self.control(b, ROOM, ROOM_TITLE)["text"] == name, 30),
                        "B's title: %r" % self.control(b, ROOM, ROOM_TITLE)["text"])

    def test_j7_2_managers(self):
        a, b, frames = self.a, self.b, self.community.frames
        frames.skip()
        before = {m.name: self.chat_text(m) for m in (a, b)}
        self.open_manager(USERS_TAB)
        self.choose_kind("房间管理员列表")
        self.replace_text(a, USERS_TAB, UM_USERID, str(BOB))
        self.click_in(a, USERS_TAB, UM_ADD)
        # 0x1015: operation, room, operator, member, level.
        add = frames.wait_line(received(0x1015, lambda f: f.u32(4) == ROOM_ID and f.u32(8) == DEMO and
                                        f.u32(12) == BOB))
        self.assertTrue(add, frames.text()[-3000:])
        add_op = driver.parse_frame(add).u32(0)
        self.assertTrue(frames.wait_line(noted_prefix("admin managers op=%d target=%d " % (add_op, BOB))))
        self.wait_chat(a, "您把Bob添加到房间管理员列表中", after=before["a"])
        self.wait_chat(b, "演示用户把您添加到房间管理员列表中", after=before["b"])
        # B opens his personal settings: the identity combo offers the manager's level.
        self.open_room_dialog(b, MYINFO_BUTTON, SET_MY_INFO, "B's personal settings")
        self.assertIn("房间管理员", self.combo_entries(b, SET_MY_INFO, SMI_IDENTITY))
        # His row in the list, clicked, then 删除.
        self.assertTrue(wait_for(lambda: self.control(a, USERS_TAB, UM_LIST), 10))
        before = {m.name: self.chat_text(m) for m in (a, b)}
        self.click_first_row(a, USERS_TAB, UM_LIST)
        self.click_in(a, USERS_TAB, UM_REMOVE)
        remove = frames.wait_line(received(0x1015, lambda f: f.u32(0) != add_op and f.u32(12) == BOB))
        self.assertTrue(remove, frames.text()[-3000:])
        self.assertTrue(frames.wait_line(noted_prefix("admin managers op=%d target=%d " %
                                                      (driver.parse_frame(remove).u32(0), BOB))))
        self.wait_chat(a, "您把Bob从房间管理员列表中删除", after=before["a"])
        self.wait_chat(b, "演示用户把您从房间管理员列表中删除", after=before["b"])
        # Taken off the list, B's open dialog no longer offers that level.
        self.assertTrue(wait_for(lambda: "房间管理员" not in self.combo_entries(b, SET_MY_INFO, SMI_IDENTITY), 10),
                        self.combo_entries(b, SET_MY_INFO, SMI_IDENTITY))
        self.assertIn("会员", self.combo_entries(b, SET_MY_INFO, SMI_IDENTITY))
        self.click_in(b, SET_MY_INFO, SMI_CANCEL)
        self.assertTrue(b.gone_skin(SET_MY_INFO), "B's personal settings stay")

    def test_j7_3_mute(self):
        a, b, frames = self.a, self.b, self.community.frames
        section = "%d%d" % (ROOM_ID, BOB)
        frames.skip()
        before = {m.name: self.chat_text(m) for m in (a, b)}
        self.open_manager(USERS_TAB)
        self.choose_kind("被禁言列表")
        self.replace_text(a, USERS_TAB, UM_USERID, str(BOB))
        self.click_in(a, USERS_TAB, UM_ADD)
        self.assertTrue(frames.wait_line(received(0x1039, lambda f: f.u32(8) == BOB)), frames.text()[-3000:])
        self.assertTrue(wait_for(lambda: self.ini_value(b, section, "fbd") == "1", 30),
                        "B's usersetting.ini: %r" % self.ini_value(b, section, "fbd"))
        self.wait_chat(b, "您已被管理员禁言十分钟", after=before["b"])
        self.wait_chat(a, "用户(%d)被管理员(%d)设置禁言十分钟" % (BOB, DEMO), after=before["a"])
        # B's line is refused in his own client: nothing reaches the server.
        before = self.chat_text(b)
        frames.skip()
        self.send_line(b, "muted line")
        self.wait_chat(b, STILL_MUTED, after=before)
        self.assertIsNone(frames.wait_line(received(0x102E, lambda f: f.u32(8) == BOB), 2))
        # Lifted: "fbd" 0.
        before = {m.name: self.chat_text(m) for m in (a, b)}
        self.choose_kind("被禁言列表")
        self.click_first_row(a, USERS_TAB, UM_LIST)
        self.click_in(a, USERS_TAB, UM_REMOVE)
        self.assertTrue(frames.wait_line(received(0x107A, lambda f: f.u32(8) == BOB)),
                        frames.text()[-3000:])
        self.assertTrue(wait_for(lambda: self.ini_value(b, section, "fbd") == "0", 30),
                        "B's usersetting.ini: %r" % self.ini_value(b, section, "fbd"))
        for m in (a, b):
            self.wait_chat(m, "演示用户 解除了Bob 的禁言", after=before[m.name])
        self.close_manager()

    def test_j7_4_kick(self):
        a, b, frames = self.a, self.b, self.community.frames
        frames.skip()
        before = self.chat_text(a)
        x, y = self.member_row(a, "Bob")
        driver.move_pointer(x, y)
        xdotool("click", 3)
        self.choose_from_menu(a, MEMBER_MENU, "踢出房间，这个人违规")
        # The kick request: room, manager, member, kind 1.
        kick = frames.wait_line(received(0x1028, lambda f: f.body[:16] == struct.pack("<4I", ROOM_ID, DEMO, BOB, 1)))
        self.assertTrue(kick, frames.text()[-3000:])
        # B's connection ends; he is told why, with the rules' link, and is in the lobby.
        self.assertTrue(frames.wait_line(noted("admin kicked user=%d closed" % BOB)), frames.text()[-3000:])
        box = self.wait_skin(b, MESSAGE_BOX, "kick box")
        tree = b.tree()
        self.assertEqual(tree.control(box["hwnd"], MESSAGE_TEXT)["text"], KICK_BOX)
        self.assertEqual(tree.control(box["hwnd"], MESSAGE_LINK)["text"], KICK_RULES)
        self.assertTrue(b.wait_skin(LOBBY, 30), "B is not in the lobby")
        self.assertIsNone(b.tree().one_skin(ROOM))
        screenshot(b.inspect, "j7_b_kicked")
        b.click_control(box, MESSAGE_OK)
        self.assertTrue(b.gone_skin(MESSAGE_BOX), "the kick box stays")
        # A sees him expelled.
        self.wait_chat(a, "Bob", "(%d)" % BOB, "被管理员", after=before)

    def test_j7_5_kicked_until_taken_off_the_list(self):
        a, b, frames = self.a, self.b, self.community.frames
        frames.skip()
        # Refused as recently kicked.
        box = self.enter(b, expect=MESSAGE_BOX)
        self.assertEqual(b.tree().control(box["hwnd"], MESSAGE_TEXT)["text"], KICKED_RECENTLY)
        self.assertIsNone(b.tree().one_skin(ROOM))
        b.click_control(box, MESSAGE_OK)
        self.assertTrue(b.gone_skin(MESSAGE_BOX), "the refusal box stays")
        # A takes him off the kicked list: 0x107D.
        self.open_manager(USERS_TAB)
        self.choose_kind("被踢列表")
        self.click_first_row(a, USERS_TAB, UM_LIST)
        self.click_in(a, USERS_TAB, UM_REMOVE)
        unkick = frames.wait_line(received(0x107D, lambda f: f.body[:12] == struct.pack("<3I", ROOM_ID, DEMO, BOB)))
        self.assertTrue(unkick, frames.text()[-3000:])
        self.assertTrue(frames.wait_line(noted("admin unkick target=%d result=0" % BOB)), frames.text()[-3000:])
        self.close_manager()
        # Now he is let in.
        self.enter(b)
        self.assertTrue(frames.wait_line(noted("enter=ok room=4001")), frames.text()[-3000:])

    def test_j7_6_automatic_chat_lines(self):
        a, b, frames = self.a, self.b, self.community.frames
        line = "J7 preset line"
        page = self.open_manager(CHAT_TAB)
        tree = a.tree()
        editor = [w for w in tree.descendants(page["hwnd"]) if w["id"] not in (CM_LINES, CM_ADD, 1177) and
                  w["class"] in (RICH_EDIT, "Edit") and tree.shown(w)]
        self.assertTrue(editor, "no editor on the automatic chat page")
        click(*centre(editor[0]["rect"]))
        type_text(line)
        self.click_in(a, CHAT_TAB, CM_ADD)
        self.assertTrue(wait_for(lambda: self.control(a, CHAT_TAB, CM_LINES)["text"] == line, 10),
                        "the lines combo shows %r" % self.control(a, CHAT_TAB, CM_LINES)["text"])
        self.close_manager()
        # Kept in A's local database (UTF-8 bytes in the member's row).
        def stored():
            p = subprocess.run(["sqlite3", os.path.join(a.folder, "omlocal.db"),
                                "SELECT " + " || '|' || ".join("CAST(str%d AS TEXT)" % i for i in range(1, 21)) +
                                " FROM Tab_Automatic_Chat WHERE userid=%d" % DEMO], capture_output=True, text=True)
            return line in p.stdout.split("|") or line in p.stdout.strip().split("|")
        self.assertTrue(wait_for(stored, 10), "A's omlocal.db keeps no %r" % line)
        # Sent from A's preset phrases (an empty input's 发送 offers them): it reaches B.
        frames.skip()
        before = self.chat_text(b)
        self.target_everyone(a)
        edit = self.control(a, CHAT_INPUT, 1000)
        click(*centre(edit["rect"]))
        key("Return")
        phrases = [line, "编辑"]
        self.choose_from_menu(a, phrases, line)
        self.assertTrue(frames.wait_line(received(0x102E, lambda f: f.u32(8) == DEMO and line.encode() in f.body)),
                        frames.text()[-3000:])
        self.wait_chat(b, line, after=before)

    # ---- J8 ------------------------------------------------------------------------------------

    def combo_entries(self, member, parent_skin, combo_id):
        """The entries of a combo box, through the channel's `rows`."""
        combo = self.control(member, parent_skin, combo_id)
        self.assertTrue(combo, "%s: no combo %d" % (member.name, combo_id))
        return [texts[0] for texts, _ in driver.list_rows(member, combo["hwnd"])]

    def open_room_dialog(self, member, button, skin, what):
        self.click_in(member, ROOM, button)
        shown = self.wait_skin(member, skin, what, 30)
        note_seen(member.inspect)
        return shown

    def test_j8_1_nickname_and_colour(self):
        a, b, frames = self.a, self.b, self.community.frames
        frames.skip()
        start = frames.offset
        self.open_room_dialog(a, MYINFO_BUTTON, SET_MY_INFO, "personal settings")
        nickname = "DemoJ8"
        self.replace_text(a, SET_MY_INFO, SMI_NICK, nickname)
        colour = self.control(a, SET_MY_INFO, SMI_COLOUR)
        self.assertTrue(colour["enabled"], "A's colour combo is disabled")
        # The colours dropped open for the picture, closed again, the next one chosen.
        click(*centre(colour["rect"]))
        self.assertTrue(wait_for(lambda: self.dropped_list(a), 10), "the colour list did not open")
        screenshot(a.inspect, "j8_personal_settings_colours")
        click(*centre(colour["rect"]))
        self.assertTrue(wait_for(lambda: self.dropped_list(a) is None, 10), "the colour list stays open")
        before = self.control(a, SET_MY_INFO, SMI_COLOUR)["text"]
        key("Down")
        self.assertTrue(wait_for(lambda: self.control(a, SET_MY_INFO, SMI_COLOUR)["text"] != before, 10),
                        "the colour stays %r" % before)
        # A's row in B's user list before: the old nickname, not in the colour about to be chosen.
        red = bytes((0xFF, 0x00, 0x00))
        old_row = self.user_row(b, lambda texts: str(DEMO) in texts)
        self.assertTrue(old_row, "B's user list has no row of A: %r" % self.user_rows(b))
        self.assertNotIn(nickname, old_row[0])
        self.assertNotIn(red, self.row_colours(b, old_row[1]), "A's row in B's list is red already")
        self.click_in(a, SET_MY_INFO, SMI_SAVE)
        self.assertTrue(a.gone_skin(SET_MY_INFO), "the personal settings stay")
        # 0x101F: room, own id, nickname, colour at 172; the room hears 0x1021.
        sent = frames.wait_line(received(0x101F, lambda f: f.u32(0) == ROOM_ID and f.u32(4) == DEMO))
        self.assertTrue(sent, frames.text()[-3000:])
        body = driver.parse_frame(sent).body
        self.assertEqual(len(driver.parse_frame(sent).data), 312)
        self.assertEqual(body[8:8 + len(nickname)], nickname.encode())
        colour_value = struct.unpack_from("<I", body, 172)[0]
        self.assertNotEqual(colour_value, 0, "the colour stays black")
        # The room hears it (0x1021: A's id at 4, the nickname at 8, the colour at 172).
        def told(f):
            return (f.direction == "send" and f.type == 0x1021 and f.u32(4) == DEMO and
                    f.body[8:8 + len(nickname)] == nickname.encode() and f.u32(172) == colour_value)
        self.assertTrue(frames.wait_line(lambda line: (lambda f: f is not None and told(f))(driver.parse_frame(line))),
                        frames.text()[-3000:])
        # B's user list shows A's row with the new nickname, written in the new colour (the second
        # scheme, red: 0xFF0000 on the wire).
        self.assertEqual(colour_value, 0xFF0000)
        row = wait_for(lambda: self.user_row(b, lambda texts: str(DEMO) in texts and nickname in texts), 20)
        self.assertTrue(row, "B's user list shows no row of %s: %r" % (nickname, self.user_rows(b)))
        self.assertTrue(wait_for(lambda: red in self.row_colours(b, row[1]), 10),
                        "A's row in B's user list is not drawn in the new colour")
        screenshot(b.inspect, "j8_b_user_list_after_rename")
        # The identity the dialog chose (0x108C, answered with 0x1057): A's level from now on.
        notes = driver.LogReader(frames.path)
        notes.offset = start
        identity = notes.wait_line(noted_prefix("personal identity=kept user=%d " % DEMO), 5)
        self.__class__.level = int(identity.rsplit("level=", 1)[1]) if identity else 6
        if identity:
            print("J8: saving the personal settings set A's level to %d" % self.level, file=sys.stderr)
        # B's own colour combo is disabled (no right to colours).
        self.open_room_dialog(b, MYINFO_BUTTON, SET_MY_INFO, "B's personal settings")
        self.assertFalse(self.control(b, SET_MY_INFO, SMI_COLOUR)["enabled"], "B's colour combo is enabled")
        self.click_in(b, SET_MY_INFO, SMI_CANCEL)
        self.assertTrue(b.gone_skin(SET_MY_INFO), "B's personal settings stay")

    def user_rows(self, member):
        """[(texts, screen rect)] of the rows of the member's user list."""
        view, _ = self.list_rows_top(member, USER_PANEL)
        return driver.list_rows(member, view["hwnd"])

    def user_row(self, member, test):
        """The first row of the member's user list whose texts pass `test`, brought into view (the
        list scrolled with the keyboard when it lies outside); None when there is none."""
        view, top = self.list_rows_top(member, USER_PANEL)
        found = next(((t, r) for t, r in driver.list_rows(member, view["hwnd"]) if test(t)), None)
        if not found:
            return None
        texts, rect = found
        bottom = view["rect"][3]
        if rect[1] < top or rect[3] > bottom:
            # Home or End brings the row into view when the list holds more rows than it shows.
            click(view["rect"][0] + 30, top + 3)
            key("Home" if rect[1] < top else "End")
            found = wait_for(lambda: next(((t, r) for t, r in driver.list_rows(member, view["hwnd"])
                                           if test(t) and r[1] >= top and r[3] <= bottom), None), 10)
        return found

    def row_colours(self, member, rect):
        """The RGB triples of a screen rectangle as the member's client shoots the screen."""
        scratch = os.path.join(self.community.top, "row.png")
        member.inspect.shot(scratch)
        data = driver.area_pixels(scratch, rect)
        return {data[i:i + 3] for i in range(0, len(data) - 2, 3)}

    def pick_emoticon(self, member, editor, cell):
        """Opens the reply editor's emoticon box (its button again when the first click only made
        it) and clicks the cell-th picture of its page."""
        def page():
            tree = member.tree()
            return next((w for w in tree.all if w["class"] == EMOTION_PAGE and tree.shown(w)), None)
        self.click_in(member, REPLY_EDITOR, UDR_EMOTION)
        if not wait_for(page, 5):
            self.click_in(member, REPLY_EDITOR, UDR_EMOTION)
        shown = wait_for(page, 20)
        self.assertTrue(shown, "%s: no emoticon box" % member.name)
        note_seen(member.inspect)
        left, top = shown["rect"][:2]
        x, y = left + EMOTION_CELL * cell + EMOTION_CELL // 2, top + EMOTION_CELL // 2
        # The pointer comes onto the picture (it is framed), then the click picks it.
        driver.move_pointer(x - 3, y - 3)
        driver.move_pointer(x, y)
        click(x, y)
        self.assertTrue(wait_for(lambda: page() is None, 10), "the emoticon box stays")

    def test_j8_2_custom_reply(self):
        a, b, frames = self.a, self.b, self.community.frames
        # B: 回 -> 自定义回复 runs the reply editor.
        self.click_in(b, CHAT_INPUT, CHAT_REPLY_BUTTON)
        self.assertTrue(self.popup_menu(b), "B: no reply menu")
        for _ in range(REPLY_MENU_CUSTOM):
            key("Down")
        key("Return")
        editor = self.wait_skin(b, REPLY_EDITOR, "reply editor", 30)
        tree = b.tree()
        edits = [w for w in tree.descendants(editor["hwnd"]) if w["class"] == RICH_EDIT and tree.shown(w)]
        self.assertTrue(edits, "no edit in the reply editor")
        click(*centre(edits[0]["rect"]))
        type_text("J8reply")
        self.pick_emoticon(b, editor, 0)
        self.pick_emoticon(b, editor, 1)
        screenshot(b.inspect, "j8_reply_editor")
        self.click_in(b, REPLY_EDITOR, UDR_SAVE)
        self.assertTrue(b.gone_skin(REPLY_EDITOR), "the reply editor stays")
        saved = self.ini_value(b, "AUTOCHAT-%d" % BOB, "Content") or ""
        self.assertTrue(saved.startswith("J8reply"), saved)
        self.assertEqual(saved.count("*#$bo@&*"), 2, saved)
        # A's private line to B is answered with B's reply, its codes numbered with B's nonce.
        frames.skip()
        self.member_row(a, "Bob")
        self.send_line(a, "hello bob")
        reply = frames.wait_line(received(0x102E, lambda f: f.u32(8) == BOB and f.u32(12) == DEMO))
        self.assertTrue(reply, frames.text()[-3000:])
        frame = driver.parse_frame(reply)
        text = frame.body[16:1416].split(b"\0", 1)[0].decode("utf-8", "replace")
        self.assertIn("J8reply", text)
        self.assertNotIn("*#$bo@&*", text)
        # Both codes carry the number B's client gave this line.
        numbers = re.findall(r"\{!2-\d+-(\d+)!\}", text)
        self.assertEqual(numbers, [str(frame.u32(1420))] * 2, text)
        self.wait_chat(a, "J8reply")

    def query_of(self, path, bound=30):
        """The query of the web fixture's latest request for `path` made after `since`."""
        def look():
            found = [e.get("query") or "" for e in self.community.requests() if e.get("path") == path]
            return found[-1] if len(found) > self.seen_requests.get(path, 0) else None
        query = wait_for(look, bound)
        self.seen_requests[path] = len([e for e in self.community.requests() if e.get("path") == path])
        return query

    def close_info(self):
        a = self.a
        info = self.wait_skin(a, USER_INFO, "user information", 30)
        note_seen(a.inspect)
        query = self.query_of("/user/info.php")
        self.assertIsNotNone(query, self.community.requests()[-5:])
        self.assertRegex(query, r"^&time=\d+&userid=%d&password=[0-9a-f]{32}&showid=%d$" % (DEMO, BOB))
        a.click_control(info, UI_OK)
        self.assertTrue(a.gone_skin(USER_INFO), "the user information stays")

    def test_j8_3_information_rights_spending(self):
        a, b, frames = self.a, self.b, self.community.frames
        self.__class__.seen_requests = {}
        self.seen_requests["/user/info.php"] = len([e for e in self.community.requests()
                                                    if e.get("path") == "/user/info.php"])
        # B takes the public microphone; A sees his video window.
        self.click_in(b, ROOM_CONTROL, MIC_BUTTON)
        self.choose_from_menu(b, MIC_MENU, "上公麦")
        def bobs_video():
            tree = a.tree()
            for w in tree.by_skin(VIDEO):
                title = tree.control(w["hwnd"], VIDEO_TITLE)
                if title and title["text"].startswith("Bob"):
                    return w
            return None
        video = wait_for(bobs_video, 30)
        self.assertTrue(video, "A sees no video window of B")
        # Its menu's first item: B's information.
        tree = a.tree()
        area = tree.control(video["hwnd"], VIDEO_AREA)["rect"]
        room = tree.one_skin(ROOM)["rect"]
        # The part of the picture the room window shows (a third video window reaches below it).
        shown = [max(area[0], room[0]), max(area[1], room[1]), min(area[2], room[2]), min(area[3], room[3])]
        self.assertTrue(shown[2] - shown[0] > 10 and shown[3] - shown[1] > 10,
                        "B's picture lies outside A's room window: %r in %r" % (area, room))
        driver.move_pointer(*centre(shown))
        xdotool("click", 3)
        self.choose_from_menu(a, VIDEO_MENU, "看看这家伙的老底")
        self.close_info()
        # The same from the user list's member menu.
        x, y = self.member_row(a, "Bob")
        driver.move_pointer(x, y)
        xdotool("click", 3)
        self.choose_from_menu(a, MEMBER_MENU, "看看这家伙的老底")
        self.close_info()
        # 我的权限: the rights page with A's id and level.
        self.seen_requests["/help/rights.php"] = 0
        rights = self.open_room_dialog(a, MYRIGHT_BUTTON, MY_RIGHT, "rights")
        self.assertEqual(self.query_of("/help/rights.php"), "&userid=%d&levelid=%d" % (DEMO, self.level))
        a.click_control(rights, MR_CLOSE)
        self.assertTrue(a.gone_skin(MY_RIGHT), "the rights dialog stays")
        # 兑换: 10 gift coins give 9 coins; the balances move after the server's 0x105B.
        coins = int(self.control(a, ROOM_CONTROL, COINS)["text"])
        gift_coins = int(self.control(a, ROOM_CONTROL, GIFT_COINS)["text"])
        cost = self.open_room_dialog(a, MYCOST_BUTTON, MY_COST, "spending")
        self.assertEqual(self.control(a, MY_COST, MC_BALANCE)["text"], str(gift_coins))
        self.click_in(a, MY_COST, MC_AMOUNT)
        type_text("10")
        self.assertTrue(wait_for(lambda: self.control(a, MY_COST, MC_RESULT)["text"] == "9", 10),
                        "1106 shows %r" % self.control(a, MY_COST, MC_RESULT)["text"])
        screenshot(a.inspect, "j8_spending_dialog")
        frames.skip()
        a.click_control(cost, MC_EXCHANGE)
        exchange = frames.wait_line(received(0x105A, lambda f: f.body[:16] == struct.pack("<4I", ROOM_ID, DEMO, 10, 1)))
        self.assertTrue(exchange, frames.text()[-3000:])
        self.assertTrue(frames.wait_line(noted_prefix("exchange user=%d " % DEMO)), frames.text()[-3000:])
        moved = wait_for(lambda: (self.control(a, ROOM_CONTROL, COINS)["text"],
                                  self.control(a, ROOM_CONTROL, GIFT_COINS)["text"]) ==
                         (str(coins + 9), str(gift_coins - 10)), 30)
        self.assertTrue(moved, "A's balances: %r %r" % (self.control(a, ROOM_CONTROL, COINS)["text"],
                                                        self.control(a, ROOM_CONTROL, GIFT_COINS)["text"]))
        # A successful exchange ends the dialog.
        self.assertTrue(a.gone_skin(MY_COST), "the spending dialog stays")

    def test_j8_4_markup_member_shows_literally(self):
        a, b = self.a, self.b
        # B's user list: his row makes him the target by his nickname as it stands.
        self.member_row(b, MARKUP_NAME)
        # B's line to him shows his name as it stands (a line to a member reaches its parties).
        before = self.chat_text(b)
        self.send_line(b, "hello markup")
        self.wait_chat(b, MARKUP_NAME, "hello markup", after=before)

    # ---- J9 ------------------------------------------------------------------------------------

    def test_j9_1_b_leaves(self):
        a, b, frames = self.a, self.b, self.community.frames
        frames.skip()
        games = len([e for e in self.community.requests() if e.get("path") == "/lobby/game.php"])
        bobs_row = lambda texts: str(BOB) in texts
        self.assertTrue(wait_for(lambda: any(bobs_row(t) for t, _ in self.user_rows(a)), 30), self.user_rows(a))
        self.click_in(b, ROOM, ROOM_CLOSE)
        left = frames.wait_line(received(0x101C, lambda f: f.u32(0) == BOB and f.u32(4) == ROOM_ID))
        self.assertTrue(left, frames.text()[-3000:])
        # A's list loses his row.
        self.assertTrue(wait_for(lambda: not any(bobs_row(t) for t, _ in self.user_rows(a)), 30), self.user_rows(a))
        self.assertTrue(b.gone_skin(ROOM), "B's room window stays")
        self.assertTrue(b.wait_skin(LOBBY, 30), "B has no lobby")
        # The lobby's saved page is asked for again.
        self.assertTrue(wait_for(lambda: len([e for e in self.community.requests()
                                              if e.get("path") == "/lobby/game.php"]) > games, 30),
                        self.community.requests()[-5:])
        lobby = b.wait_skin(LOBBY)
        panes = [w for w in b.tree().descendants(lobby["hwnd"]) if w["class"] == "OrmaWebBrowser"]
        scratch = os.path.join(self.community.top, "scratch.png")
        for pane in panes:
            if pane["rect"][2] - pane["rect"][0] > 100:
                driver.wait_painted(b.inspect, pane["hwnd"], scratch)
        screenshot(b.inspect, "j9_lobby_after_leaving")

    def assert_quits(self, member, started):
        """The member's process ends with status 0 within 10 s of `started`."""
        try:
            status = member.process.wait(60)
        except subprocess.TimeoutExpired:
            self.fail("%s still runs 60 s after quitting:\n%s" % (member.name, member.output()))
        took = time.monotonic() - started
        print("J9: %s ended with %d after %.1f s" % (member.name, status, took), file=sys.stderr)
        self.assertEqual(status, 0, member.output())
        self.assertLess(took, 10, "%s took %.1f s to end" % (member.name, took))

    def test_j9_2_a_quits_from_the_lobby(self):
        a, frames = self.a, self.community.frames
        frames.skip()
        # 大厅 shows the lobby while A stays in the room; the lobby's close button first takes him
        # out of the room (0x101C), then, clicked again, ends the program.
        self.click_in(a, ROOM, 1014)
        lobby = self.wait_skin(a, LOBBY, "A's lobby", 30)
        a.click_control(lobby, 1010)
        left = frames.wait_line(received(0x101C, lambda f: f.u32(0) == DEMO and f.u32(4) == ROOM_ID))
        self.assertTrue(left, frames.text()[-3000:])
        self.assertTrue(a.gone_skin(ROOM), "A's room window stays")
        a.click_control(a.wait_skin(LOBBY), 1010)
        self.assert_quits(a, time.monotonic())

    def test_j9_3_b_quits_from_the_tray_menu(self):
        # B, in the lobby since he left, ends the program with his tray icon's menu: a right click
        # on his icon in trayer (the icon whose window carries his pid), then 退出, the menu's
        # third and last item.
        b = self.b
        self.wait_skin(b, LOBBY, "B's lobby")
        icon = wait_for(lambda: driver.tray_icon(b.pid), 30)
        self.assertTrue(icon, "B's tray icon is not in the tray, or something covers it")
        at = centre(icon[1])
        click(*at, button=3)
        menu = driver.popup_menu(b, 20)
        self.assertTrue(menu, "B's tray icon opened no menu")
        # It opens where the pointer is: its right edge there, below it near the screen's top.
        left, top, right, bottom = menu["rect"]
        self.assertTrue(left <= at[0] <= right + 1 and top - 1 <= at[1] <= bottom + 1, (at, menu["rect"]))
        note_seen(b.inspect)
        screenshot(b.inspect, "j9_b_tray_menu")
        driver.choose_menu_item(b, 2, 3)
        self.assert_quits(b, time.monotonic())


if __name__ == "__main__":
    status = run_under_xvfb(sys.argv)
    if status is not None:
        sys.exit(status)
    driver.start_group("j7_j9")
    RUN = os.path.abspath(sys.argv.pop(1))
    unittest.main()
