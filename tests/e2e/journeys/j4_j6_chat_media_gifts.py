#!/usr/bin/env python3
"""Journeys 4 to 6 with two real clients in room 4001: chat, microphone and video, gifts and effects.

  j4_j6_chat_media_gifts.py RUN_FOLDER

The local community as the run command starts it (relays, fake server with its control input
open, web fixture); member A is the demo account (owner of room 4001) with his frame at the top
left of the 1600 x 1000 screen, member B is bob with his at (800, 260), so the two room windows lie
side by side and a click reaches the one it is meant for. Both enter room 4001 through their
lobby's room link. For this group A holds 100000 coins (a cheque is 50000 at least) and fireworks
(five for every room, two for this one); the clients reach the PulseAudio daemon of
tools/start-pulse.sh, each playing into a null sink of his own that the group loads there and
recording its monitor.

J4 chat: both member lists show both members; A chooses a bigger font in the font dialog and an
emoticon in the emoticon box, and his public line reaches B; B's public line reaches A; A picks B
in his member list and whispers to him, adds an action emoticon through the add window of the
action emoticon picker and sends it: both reach B's private pane; a click into his chat edit then
puts the picker away.
J5 microphone and video: B's speakers are silent; A takes the public microphone: B reads the line
and sees A's moving picture in a video window titled with A's name, A's own window is the preview.
A tone plays into A's microphone: muted as he entered, his meter stays empty and B hears nothing;
once he clicks the mute box away his meter moves and B's speakers play the tone. B takes a
microphone and his moving picture reaches A; A snapshots B's picture (a 176 x 144 JPEG in
LocalSave) and records it (an AVI with a video and an audio stream); the device menus, the icon
window and the navigation menu open from the bars; A moves to a private microphone and B's view of him ends; A leaves the microphone.
J6 gifts and effects: A gives B eleven roses from the gift page (the announcement counts them up
in both public panes), a sports car (the big-present line in both broadcast views) and a cheque
dated today, refused under its minimum and sent at 50000 (balances at the server and in both
control bars follow), uses a prop, sends a room broadcast and a horn (in B's broadcast view), sets
off fireworks (the counts in the dialog, the player stub's argument vector) and shakes B's window
(its positions at the X server; a second press within ten seconds is refused); a siege and a
banner pushed by the server show in both clients.
"""
import os
import shutil
import sys
import time
import unittest
import urllib.parse

import driver
from driver import (BANNER_VIEW, BROADCAST_VIEW, LOBBY, PRIVATE_PANE, PUBLIC_PANE, ROOM, SIEGE_VIEW, Client,
                    Community, ConfigureWatch, Processes, area_pixels, centre, choose_menu_item, click, colours_in,
                    find_window, hover_click, key, list_rows, noted, noted_like, noted_prefix, pane_text,
                    popup_menu, press, probe_streams, received, run_under_xvfb, screenshot,
                    set_section_values, start_tray, type_text, wait_for, wait_pane, xdotool)

RUN = None
A_PLACE, B_PLACE = (0, 0), (800, 260)
DEMO, BOB, MARKUP_MEMBER = 10001, 1002, 10005
A_NAME, B_NAME = "演示用户", "Bob"
MARKUP_NICKNAME = "<b>x</b>&amp;"
ROOM_ID = 4001
ROOM_NAME = "本地演示房间"
A_COINS = 100000
FLOOD = "请不要刷屏!"
NAV_FILE = "webnavigate.xml"

# The chat input bar (IDW_CHAT_INPUT).
MOOD_BUTTON = 1023
EMOTION_BUTTON, FONT_BUTTON, SMOKE_BUTTON, SHAKE_BUTTON = 1022, 1024, 1027, 1032
NOTICE_BUTTON, PROPS_BUTTON, ACTION_BUTTON, TARGET_COMBO = 1033, 1036, 1037, 1031
CHAT_EDIT_CLASS = "RichEdit50W"
EMOTION_VIEWER = "OVEmotionViewer 1.x"
# The action emoticon picker and its add window.
ACTION_PICKER, ACTION_ADD, ACTION_PAGE, ADD_WINDOW = 1193, 1194, 1195, 1198
ADD_FIRST_HALF, ADD_SECOND_HALF, ADD_OK = 1199, 1200, 1202
# The room control bar and the sound pane.
MIC_BUTTON, NAV_BUTTON, ICONS_BUTTON, COINS, GIFT_COINS = 1043, 1046, 1047, 1048, 1049
MIC_MENU_ITEMS = 4  # 上公麦, 上私麦, 好友麦, 下麦
ICON_WINDOW, ICON_CLOSE = 1111, 1112
# A video window.
VIDEO, VIDEO_TITLE, VIDEO_AREA = 1067, 1072, 1074
# The room window's device pane and its two menu buttons.
MEDIA_SET, MIC_MENU, VIDEO_MENU, MUTE_BOX = 20009, 1056, 1057, 1055
LEVEL_METER = 1071
SELF_TITLE = "本地视频预览"
# The RMS levels (of 32767) below which a member's speakers are silent and above which they play
# the other's tone (a sine swelling between a tenth and 0.8 of the full scale).
SILENT, HEARD = 100, 1000
TONE_PITCH = 1000  # Hz
VIDEO_MENU_ITEMS = 10  # five for the member, five for pictures and recordings (right 39)
SNAPSHOT_ITEM, RECORD_ITEM, STOP_ITEM = 5, 6, 9
# The gift page, the cheque, the props package, the horn and the fireworks.
GIFT_PANEL, GIFT_RECEIVER = 1157, 1158
ROSE, CAR, CHEQUE = "ormap://101/", "ormap://201/", "ormap://801/"
GIFT_QUANTITY = 1159
MESSAGE_BOX, MESSAGE_OK, MESSAGE_TEXT = 1164, 1165, 1167
CHEQUE_WINDOW, CHEQUE_RECEIVER, CHEQUE_AMOUNT, CHEQUE_SEND = 1184, 1192, 1188, 1189
CHEQUE_DATE = (1185, 1186, 1187)
PROPS, PROPS_CLOSE = 1169, 1173
EGG = "ormap://403/10"  # the props page's link of the rotten eggs A holds (ten of them)
HORN, HORN_EDIT, HORN_SEND = 1124, 329, 1028
SMOKE, SMOKE_BLESSING, SMOKE_KIND3, SMOKE_FIRE = 1113, 1115, 1119, 1028
SMOKE_COUNT, SMOKE_CLOSE = 1114, 1063


class ChatMediaGifts(driver.TwoMembersGroup):
    WAIT_BOUND = 30
    @classmethod
    def setUpClass(cls):
        cls.procs = Processes()
        cls.community = None
        cls.a = cls.b = None
        try:
            driver.point_clients_at_sound_daemon()
            start_tray(cls.procs)
            cls.community = Community(RUN, cls.procs, "j4")
            set_section_values(cls.community.file, "account demo",
                               {"money": str(A_COINS), "protechny": "1:5,2:2"})
            cls.community.start()
            cls.links = cls.community.lobby_links()
            # Each member plays into a null sink of his own and records its monitor.
            cls.sinks = {"a": driver.OwnSink("a"), "b": driver.OwnSink("b")}
            # B logs in first: his client downloads the navigation file, which A's folder then
            # holds as from an earlier start (a client builds its navigation menu from the file
            # the last start downloaded).
            cls.b = Client(cls.community, "b", "bob", "hunter2")
            cls.b.env = cls.sinks["b"].env()
            cls.b.start()
            cls.b.login(B_PLACE)
            cls.a = Client(cls.community, "a", "demo", "demo123")
            cls.a.env = cls.sinks["a"].env()
            navigation = os.path.join(cls.b.folder, NAV_FILE)
            assert wait_for(lambda: os.path.exists(navigation) and os.path.getsize(navigation) > 0, 60), \
                "B's client downloaded no navigation file"
            shutil.copyfile(navigation, os.path.join(cls.a.folder, NAV_FILE))
            cls.a.start()
            cls.a.login(A_PLACE)
            frames = cls.community.frames
            for member in (cls.a, cls.b):
                lobby = member.wait_skin(LOBBY)
                member.click_link(cls.links["room-%d" % ROOM_ID], lobby)
                if not member.wait_skin(ROOM, 20):
                    # A click the page let pass (seen under load while the lobby's pages load):
                    # the member clicks again; the run's output says so.
                    print("J4: %s's click on room %d's link had no effect" % (member.name, ROOM_ID), file=sys.stderr)
                    screenshot(member.inspect, "j4_enter_click_lost_%s" % member.name)
                    member.click_link(cls.links["room-%d" % ROOM_ID], lobby)
                assert member.wait_skin(ROOM), "%s: no room window:\n%s" % (member.name, member.output())
                assert frames.wait_line(noted("enter=ok room=%d" % ROOM_ID)), frames.text()[-3000:]
        except BaseException:
            cls.tearDownClass()
            raise

    sinks = {}

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            for sink in cls.sinks.values():
                sink.close()

    # ---- helpers -------------------------------------------------------------------------------

    def room(self, member):
        return member.tree().one_skin(ROOM)

    def control(self, member, control_id):
        tree = member.tree()
        room = tree.one_skin(ROOM)
        return tree.control(room["hwnd"], control_id) if room else None

    def text_of(self, member, control_id):
        w = self.control(member, control_id)
        return w["text"] if w else None

    def member_list(self, member):
        tree = member.tree()
        room = tree.one_skin(ROOM)
        found = [w for w in tree.descendants(room["hwnd"]) if w["class"] == "SysListView32" and tree.shown(w)]
        self.assertTrue(found, "%s: no member list" % member.name)
        header = [w for w in tree.descendants(found[0]["hwnd"]) if w["class"] == "SysHeader32"]
        return found[0], header[0]["rect"][3] if header else found[0]["rect"][1]

    def listed(self, member):
        """{id text: nickname} of the member's list."""
        listing, _ = self.member_list(member)
        out = {}
        for texts, _ in list_rows(member, listing["hwnd"]):
            if len(texts) >= 4:
                out[texts[3]] = texts[2]
        return out

    def pick_member(self, member, nickname):
        """Clicks the row of `nickname` in the member's list, as he picks whom he talks to; a row
        scrolled out of sight is brought in with the keys first."""
        def row_index():
            listing, _ = self.member_list(member)
            for i, (texts, rect) in enumerate(list_rows(member, listing["hwnd"])):
                if nickname in texts:
                    return i, rect
            return None
        found = wait_for(row_index, 30)
        self.assertTrue(found, "%s's list has no %s" % (member.name, nickname))
        listing, header_bottom = self.member_list(member)
        left, top, right, bottom = listing["rect"]
        # The lowest line a row's middle may be on (a horizontal scroll bar may take the bottom).
        lowest = bottom - 16

        def visible(rect):
            return header_bottom < (rect[1] + rect[3]) // 2 < lowest

        index, rect = found
        if not visible(rect):
            click(left + (right - left) // 2, header_bottom + 4)
            key("Home")
            for _ in range(index):
                key("Down")
            rect = wait_for(lambda: (lambda r: r if visible(r) else None)(
                list_rows(member, listing["hwnd"])[index][1]), 10)
            self.assertTrue(rect, "%s's row of %s stays out of sight" % (member.name, nickname))
        click(left + (right - left) // 2, (rect[1] + rect[3]) // 2)
        self.assertTrue(wait_for(lambda: self.text_of(member, TARGET_COMBO) == nickname, 10),
                        "%s's chat target is %r" % (member.name, self.text_of(member, TARGET_COMBO)))

    def chat_edit(self, member):
        tree = member.tree()
        room = tree.one_skin(ROOM)
        edits = [w for w in tree.descendants(room["hwnd"]) if w["class"] == CHAT_EDIT_CLASS and tree.shown(w)]
        self.assertTrue(edits, "%s: no chat edit" % member.name)
        return edits[0]

    def type_into(self, member, hwnd, text, clear=True):
        """Clicks the edit `hwnd` and types `text` with real keys until the edit shows it (all of
        its text, or its end when `clear` is false); a key lost on the way (xdotool maps each
        Chinese character to a spare key for the moment of its press) has the member type again,
        and the run's output says so. The texts hold no two equal Chinese characters in a row,
        which xdotool's mapping would take for one."""
        def shown():
            w = member.tree().by_hwnd.get(hwnd)
            return w and (w["text"] == text if clear else w["text"].endswith(text))
        for attempt in range(5):
            w = member.tree().by_hwnd.get(hwnd)
            self.assertTrue(w, "%s: the edit is gone" % member.name)
            click(*centre(w["rect"]))
            if clear:
                key("ctrl+a")
                key("BackSpace")
            else:
                key("ctrl+End")
            if attempt:
                print("J4-J6: %s's edit shows %r for %r: he types it again" % (member.name, w["text"], text),
                      file=sys.stderr)
            # A slower hand than type_text's: fewer characters lost to the mapping.
            xdotool("type", "--delay", 120, "--clearmodifiers", text)
            if wait_for(shown, 5):
                return
            if not clear:
                for _ in text:
                    key("BackSpace")
        self.fail("%s's edit never shows %r: %r" % (member.name, text, member.tree().by_hwnd.get(hwnd)))

    def type_line(self, member, text, clear=True):
        self.type_into(member, self.chat_edit(member)["hwnd"], text, clear)

    def send(self):
        key("Return")

    def say(self, member, sender, kind, text):
        """Types a line into the member's chat edit and sends it with Enter; the frame the server
        received. A line refused as too soon after his last ("请不要刷屏!") is sent again, as a
        member does when he reads that."""
        frames = self.community.frames
        floods = pane_text(member, PRIVATE_PANE).count(FLOOD)
        if text is not None:
            self.type_line(member, text)
        else:
            click(*centre(self.chat_edit(member)["rect"]))
        self.send()
        line = frames.wait_line(self.chat_frame(sender, kind), 10)
        for _ in range(3):
            if line or pane_text(member, PRIVATE_PANE).count(FLOOD) <= floods:
                break
            print("J4: %s's line %r was refused as too soon; he sends it again" % (member.name, text), file=sys.stderr)
            floods = pane_text(member, PRIVATE_PANE).count(FLOOD)
            if not self.chat_edit(member)["text"] and text is not None:
                self.type_line(member, text)
            else:
                click(*centre(self.chat_edit(member)["rect"]))
            self.send()
            line = frames.wait_line(self.chat_frame(sender, kind), 10)
        if not line:
            line = frames.wait_line(self.chat_frame(sender, kind), 20)
        self.assertTrue(line, "%s's line %r never reached the server:\n%s" % (member.name, text, frames.text()[-3000:]))
        return line

    def emoticon_viewer(self, member):
        tree = member.tree()
        shown = [w for w in tree.all if w["class"] == EMOTION_VIEWER and tree.shown(w) and w["rect"][2] > 0
                 and w["rect"][0] > 0]
        return shown[0] if shown else None

    def chat_frame(self, sender, kind):
        """A matcher: the chat message (0x102E) of that kind (1 public, 2 private) from `sender`."""
        return received(0x102E, lambda f: f.u32(0) == ROOM_ID and f.u32(4) == kind and f.u32(8) == sender)

    @staticmethod
    def chat_text(line):
        f = driver.parse_frame(line)
        return f.body[16:].split(b"\0", 1)[0].decode("utf-8", "replace")

    def set_quantity(self, member, text):
        """Types `text` into the gift page's quantity box (its combo's edit)."""
        combo = self.control(member, GIFT_QUANTITY)
        edit = [w for w in member.tree().descendants(combo["hwnd"]) if w["class"] == "Edit"]
        self.assertTrue(edit, "%s: the quantity box has no edit" % member.name)
        self.type_into(member, edit[0]["hwnd"], text)

    def give(self, link, quantity, fields, coins, gift_coins):
        """A gives B `quantity` of the gift page's `link`: the server notes the gift with `fields`
        as accepted, then A's coins read `coins` and B's gift coins `gift_coins`."""
        a, b, frames = self.a, self.b, self.community.frames
        self.set_quantity(a, str(quantity))
        a.click_link(link, a.tree().one_skin(GIFT_PANEL))
        self.assertTrue(frames.wait_line(noted("gift from=%d to=%d %s result=0 why=ok" % (DEMO, BOB, fields)), 30),
                        frames.text()[-3000:])
        self.assertTrue(wait_for(lambda: self.text_of(a, COINS) == str(coins), 20), self.balances(a))
        self.assertTrue(wait_for(lambda: self.text_of(b, GIFT_COINS) == str(gift_coins), 20), self.balances(b))

    def balances(self, member):
        return self.text_of(member, COINS), self.text_of(member, GIFT_COINS)

    def video_windows(self, member):
        """{title: window} of the member's shown video windows."""
        tree = member.tree()
        out = {}
        for w in tree.by_skin(VIDEO):
            title = tree.control(w["hwnd"], VIDEO_TITLE)
            if title:
                out[title["text"]] = w
        return out

    def video_part(self, member, title, control_id):
        tree = member.tree()
        for w in tree.by_skin(VIDEO):
            t = tree.control(w["hwnd"], VIDEO_TITLE)
            if t and t["text"] == title:
                return tree.control(w["hwnd"], control_id)
        return None

    def take_mic(self, member, item):
        self.assertTrue(self.control(member, MIC_BUTTON), "%s: no microphone button" % member.name)
        member.click_control(self.room(member), MIC_BUTTON)
        choose_menu_item(member, item, MIC_MENU_ITEMS)

    def shot_of(self, member, name):
        path = os.path.join(self.community.top, name + ".png")
        member.inspect.shot(path)
        return path

    def video_menu(self, member, title, item):
        """Right-clicks the picture of the video window titled `title` (its top band, inside the
        room window) and clicks item `item` of its menu."""
        area = self.video_part(member, title, VIDEO_AREA)
        self.assertTrue(area, "%s: no video window %s" % (member.name, title))
        left, top, right, _ = area["rect"]
        hover_click((left + right) // 2, top + 16, button=3)
        choose_menu_item(member, item, VIDEO_MENU_ITEMS)

    # ---- J4 ------------------------------------------------------------------------------------

    def test_j4_chat(self):
        a, b, frames = self.a, self.b, self.community.frames
        # Both lists show both members; the member whose nickname holds markup shows it as text.
        for member in (a, b):
            rows = wait_for(lambda: (lambda d: d if {"%d" % DEMO, "%d" % BOB} <= d.keys() else None)(
                self.listed(member)), 30)
            self.assertTrue(rows, "%s's list: %r" % (member.name, self.listed(member)))
            self.assertEqual(rows["%d" % DEMO], A_NAME)
            self.assertEqual(rows["%d" % BOB], B_NAME)
            self.assertEqual(rows.get("%d" % MARKUP_MEMBER), MARKUP_NICKNAME)
        # B's arrival is a line in A's public pane.
        self.assertTrue(wait_pane(a, PUBLIC_PANE, lambda t: "Bob(1002) 进入房间" in t), pane_text(a, PUBLIC_PANE))

        # A: a bigger font (the font dialog's size field), then an emoticon from the box and text.
        frames.skip()
        a.click_control(self.room(a), FONT_BUTTON)
        dialog = find_window(a.pid, name="Select Font", bound=20)
        self.assertTrue(dialog, "no font dialog")
        press(dialog, "Tab")
        key("Tab")
        key("ctrl+a")
        type_text("14")
        key("Return")
        self.assertTrue(wait_for(lambda: find_window(a.pid, name="Select Font", bound=0) is None, 10),
                        "the font dialog stays")
        self.type_line(a, "大家好，欢迎光临")
        a.click_control(self.room(a), EMOTION_BUTTON)
        viewer = wait_for(lambda: self.emoticon_viewer(a), 10)
        self.assertTrue(viewer, "no emoticon box")
        screenshot(a.inspect, "j4_emoticon_box")
        # The first cell: 6 pixels of margin, 30 a cell.
        hover_click(viewer["rect"][0] + 21, viewer["rect"][1] + 21)
        self.assertTrue(wait_for(lambda: self.emoticon_viewer(a) is None, 10), "the emoticon box stays")
        line = self.say(a, DEMO, 1, None)
        text = self.chat_text(line)
        # The font's header carries the size in twentieths of a point; the emoticon's code the
        # first emoticon of the first tab.
        self.assertRegex(text, r"^\{[^,{}]+,280,[^{}]*\}大家好，欢迎光临\{!2-1-\d+!\}$")
        self.assertTrue(wait_pane(b, PUBLIC_PANE, lambda t: "演示用户 对 [大家] 说:大家好，欢迎光临" in t),
                        pane_text(b, PUBLIC_PANE))

        # B answers in public: A reads it.
        self.say(b, BOB, 1, "多谢房主")
        self.assertTrue(wait_pane(a, PUBLIC_PANE, lambda t: "Bob 对 [大家] 说:多谢房主" in t), pane_text(a, PUBLIC_PANE))

        # A picks B in his list and whispers: B's private pane.
        self.pick_member(a, B_NAME)
        line = self.say(a, DEMO, 2, "私下说句话")
        self.assertEqual(driver.parse_frame(line).u32(12), BOB)
        self.assertTrue(wait_pane(b, PRIVATE_PANE, lambda t: "演示用户 对 你 悄悄的说:私下说句话" in t),
                        pane_text(b, PRIVATE_PANE))

        # A mood for B (the bar's mood button): its code at the server, its bars at B's end.
        lines = pane_text(b, PRIVATE_PANE).count("悄悄的说:")
        floods = pane_text(a, PRIVATE_PANE).count(FLOOD)
        a.click_control(self.room(a), MOOD_BUTTON)
        line = frames.wait_line(self.chat_frame(DEMO, 2), 10)
        if not line and pane_text(a, PRIVATE_PANE).count(FLOOD) > floods:
            print("J4: A's mood was refused as too soon; he clicks again", file=sys.stderr)
            a.click_control(self.room(a), MOOD_BUTTON)
        line = line or frames.wait_line(self.chat_frame(DEMO, 2), 30)
        self.assertTrue(line, frames.text()[-3000:])
        self.assertRegex(self.chat_text(line), r"^\{!10-([1-9]|10)-\d+!\}$")
        shown = wait_pane(b, PRIVATE_PANE, lambda t: t.count("悄悄的说:") > lines)
        self.assertTrue(shown, pane_text(b, PRIVATE_PANE))
        self.assertNotIn("{!10", shown)
        screenshot(a.inspect, "j4_chat_lines")

        # An action emoticon of his own for B: the picker's add window, then the new cell (the
        # seventeenth: four cells a row from (5, 29), 109 x 29 each).
        frames.skip()
        a.click_control(self.room(a), ACTION_BUTTON)
        picker = self.wait_skin(a, ACTION_PICKER, "action emoticon picker")
        a.click_control(picker, ACTION_ADD)
        add = self.wait_skin(a, ADD_WINDOW, "add window")
        tree = a.tree()
        self.type_into(a, tree.control(add["hwnd"], ADD_FIRST_HALF)["hwnd"], "抱住")
        self.type_into(a, tree.control(add["hwnd"], ADD_SECOND_HALF)["hwnd"], "一下吧")
        screenshot(a.inspect, "j4_action_add_window")
        a.click_control(add, ADD_OK)
        self.assertTrue(a.gone_skin(ADD_WINDOW, 10), "the add window stays")
        picker = self.wait_skin(a, ACTION_PICKER, "action emoticon picker")
        cell = (picker["rect"][0] + 5 + 54, picker["rect"][1] + 29 + 4 * 29 + 14)
        floods = pane_text(a, PRIVATE_PANE).count(FLOOD)
        hover_click(*cell)
        line = frames.wait_line(self.chat_frame(DEMO, 2), 10)
        if not line and pane_text(a, PRIVATE_PANE).count(FLOOD) > floods:
            print("J4: A's action emoticon was refused as too soon; he picks it again", file=sys.stderr)
            hover_click(*cell)
        line = line or frames.wait_line(self.chat_frame(DEMO, 2), 30)
        self.assertTrue(line, frames.text()[-3000:])
        self.assertRegex(self.chat_text(line), r"^\{!9-17-\d+-抱住-一下吧-\d\d:\d\d:\d\d-%d!\}$" % DEMO)
        self.assertTrue(wait_pane(b, PRIVATE_PANE, lambda t: "演示用户抱住你一下吧" in t), pane_text(b, PRIVATE_PANE))
        screenshot(a.inspect, "j4_action_emoticon")
        # Picking keeps the picker up; A's click back into his chat edit puts it away, so it lies
        # over none of the room's panes in the steps that follow.
        self.assertTrue(a.tree().one_skin(ACTION_PICKER), "the picker went with the pick")
        click(*centre(self.chat_edit(a)["rect"]))
        self.assertTrue(a.gone_skin(ACTION_PICKER, 10), "the action emoticon picker stays after a click elsewhere")

    # ---- J5 ------------------------------------------------------------------------------------

    def meter_pixels(self, member, name, title=SELF_TITLE):
        """The pixels of the level meter of the member's video window titled `title` (his own by
        default), in a shot of his screen."""
        meter = self.video_part(member, title, LEVEL_METER)
        self.assertTrue(meter, "%s: no level meter in his video window %s" % (member.name, title))
        return area_pixels(self.shot_of(member, name), meter["rect"])

    def heard(self, member):
        """A second of what the member's client plays (his sink's monitor): its RMS level and the
        share of it at the tone's pitch."""
        samples = driver.record_sound(self.procs, self.sinks[member.name].monitor)
        self.assertIsNotNone(samples, "nothing could be recorded of %s's speakers" % member.name)
        return driver.sound_level(samples), driver.share_at(samples, TONE_PITCH)

    def picture_moves(self, viewer, title, name):
        """Whether two shots of the picture of the viewer's video window titled `title` differ,
        each with more than a few colours (a camera's picture, not a black or single-coloured
        area)."""
        area = self.video_part(viewer, title, VIDEO_AREA)
        if not area:
            return False
        first = self.shot_of(viewer, name + "_1")
        second = self.shot_of(viewer, name + "_2")
        return (colours_in(first, area["rect"]) > 4 and colours_in(second, area["rect"]) > 4 and
                area_pixels(first, area["rect"]) != area_pixels(second, area["rect"]))

    def test_j5_microphone_and_video(self):
        a, b, frames = self.a, self.b, self.community.frames
        frames.skip()
        relay = driver.LogReader(self.community.log_path("media_relay_events.log"))
        # Nobody speaks: B's speakers are silent.
        level, _ = self.heard(b)
        self.assertLess(level, SILENT, "B's speakers play before anyone is on a microphone")
        # A takes the public microphone.
        self.take_mic(a, 0)
        self.assertTrue(frames.wait_line(noted("mic user=%d status=1 result=0" % DEMO), 30), frames.text()[-3000:])
        self.assertTrue(wait_pane(b, PUBLIC_PANE, lambda t: "演示用户 上了公麦!" in t), pane_text(b, PUBLIC_PANE))
        # B's client asks for A's video and A's accepts.
        self.assertTrue(frames.wait_line(noted("call-answer result=0 to=%d forwarded" % BOB), 30),
                        frames.text()[-3000:])
        a_title = "%s(%d)" % (A_NAME, DEMO)
        self.assertTrue(wait_for(lambda: a_title in self.video_windows(b), 30), list(self.video_windows(b)))
        self.assertTrue(wait_for(lambda: SELF_TITLE in self.video_windows(a), 30), list(self.video_windows(a)))
        self.assertTrue(wait_for(lambda: self.text_of(a, MIC_BUTTON).strip() == "下麦", 10), self.text_of(a, MIC_BUTTON))

        # The device pane's menus open from their buttons: the microphone menu (the inputs and
        # the mute item) and the video menu (the local video, a separator, the cameras).
        for button in (MIC_MENU, VIDEO_MENU):
            a.click_control(self.control(a, MEDIA_SET), button)
            menu = popup_menu(a)
            self.assertTrue(menu, "no menu from the device pane's %d" % button)
            screenshot(a.inspect, "j5_device_menu_%d" % button)
            self.assertGreaterEqual(menu["rect"][3] - menu["rect"][1], 2 * 16, menu)
            key("Escape")
            self.assertTrue(wait_for(lambda: popup_menu(a, 0) is None, 10), "the device menu stays")

        # A tone plays into A's microphone. He entered the room muted: his meter stays empty and
        # B hears nothing of him.
        silent_meter = self.meter_pixels(a, "a_meter_before_tone")
        tone = driver.play_into(self.procs, self.sinks["a"].name,
                                driver.write_tone(os.path.join(self.community.top, "tone.wav"), 60, TONE_PITCH))
        try:
            level, _ = self.heard(b)
            self.assertLess(level, SILENT, "B hears A while A's microphone is muted")
            self.assertEqual(self.meter_pixels(a, "a_meter_muted"), silent_meter, "A's meter moves while muted")
            b_silent_meter = self.meter_pixels(b, "b_meter_of_a_muted", a_title)
            # A clicks the mute box away: his meter moves with the tone, and B hears it.
            a.click_control(self.control(a, MEDIA_SET), MUTE_BOX)
            seen = []

            def meter_moves():
                seen.append(self.meter_pixels(a, "a_meter_%d" % len(seen)))
                return len(set(seen[-3:]) | {silent_meter}) >= 3
            self.assertTrue(wait_for(meter_moves, 30, step=0.2), "A's meter stays still with his microphone on")
            screenshot(a.inspect, "j5_own_meter_moving")
            # B's speakers play A's tone: loud enough, and most of it at the tone's pitch.
            heard = []
            self.assertTrue(wait_for(lambda: heard.append(self.heard(b)) or
                                     (heard[-1][0] > HEARD and heard[-1][1] > 0.5), 30),
                            "B does not hear A's tone (level, share at %d Hz: %r):\n%s"
                            % (TONE_PITCH, heard, relay.text()[-2000:]))
            # B's meter of A moves with it too.
            self.assertTrue(wait_for(lambda: self.meter_pixels(b, "b_meter_of_a", a_title) != b_silent_meter, 30,
                                     step=0.2), "B's meter of A stays empty while he hears him")
        finally:
            self.procs.stop(tone)

        # A's picture moves at B's end: two shots of its area differ, each more than a few colours.
        self.assertTrue(wait_for(lambda: self.picture_moves(b, a_title, "b_sees_a"), 30, step=0.3),
                        "A's picture at B's end stands still:\n%s" % relay.text()[-2000:])

        # B takes the microphone too; A sees him, and B's picture moves at A's end.
        self.take_mic(b, 0)
        self.assertTrue(frames.wait_line(noted("mic user=%d status=1 result=0" % BOB), 30), frames.text()[-3000:])
        b_title = "%s(%d)" % (B_NAME, BOB)
        self.assertTrue(wait_for(lambda: b_title in self.video_windows(a), 30), list(self.video_windows(a)))
        self.assertTrue(wait_for(lambda: self.picture_moves(a, b_title, "a_sees_b"), 30, step=0.3),
                        "B's picture at A's end stands still:\n%s" % relay.text()[-2000:])
        screenshot(a.inspect, "j5_two_video_windows")

        # A's snapshot of B's picture: a 176 x 144 JPEG in A's LocalSave.
        saves = os.path.join(a.folder, "LocalSave")
        before = set(os.listdir(saves)) if os.path.isdir(saves) else set()
        self.video_menu(a, b_title, SNAPSHOT_ITEM)
        new = wait_for(lambda: [n for n in os.listdir(saves) if n.endswith(".jpg") and n not in before]
                       if os.path.isdir(saves) else None, 20)
        self.assertTrue(new, "no snapshot in LocalSave")
        self.assertRegex(new[0], r"^%d-%d-\d{4}(-\d\d){5}\.jpg$" % (BOB, ROOM_ID))
        streams, _, _ = wait_for(lambda: (lambda s: s if s[0] else None)(probe_streams(os.path.join(saves, new[0]))), 10)
        self.assertEqual([(s.get("codec_name"), s.get("width"), s.get("height")) for s in streams],
                         [("mjpeg", 176, 144)])

        # A records B: the save dialog takes the file's name; 3 s later he stops.
        recording = os.path.join(saves, "journey.avi")
        self.video_menu(a, b_title, RECORD_ITEM)
        dialog = find_window(a.pid, name="Save As", bound=20)
        self.assertTrue(dialog, "no save dialog for the recording")
        press(dialog, "ctrl+a")
        type_text(recording)
        asked = time.monotonic()
        key("Return")
        self.assertTrue(wait_for(lambda: find_window(a.pid, name="Save As", bound=0) is None, 10), "the dialog stays")
        started = wait_for(lambda: os.path.exists(recording) and time.monotonic(), 20)
        self.assertTrue(started, "no recording file")
        # The member records three seconds of B before stopping: the length of the recording is
        # what this step is about, so it waits out that time.
        wait_for(lambda: time.monotonic() - started >= 3, 10)
        stopping = time.monotonic()
        self.video_menu(a, b_title, STOP_ITEM)
        probed = wait_for(lambda: (lambda s: s if len(s[0]) == 2 else None)(probe_streams(recording)), 20)
        closed = time.monotonic()
        self.assertTrue(probed, "the recording has not both streams: %r" % (probe_streams(recording),))
        streams, duration, fmt = probed
        self.assertEqual(fmt, "avi")
        self.assertEqual(sorted(s.get("codec_type") for s in streams), ["audio", "video"])
        # The file lasts as long as it was recorded: at least from its appearance to the stop
        # being asked, at most from the start being asked to the file being closed (a second of
        # slack either way for the clock's and the streams' granularity).
        self.assertIsNotNone(duration, "ffprobe gives the recording no duration")
        self.assertGreaterEqual(duration, stopping - started - 1.0, (duration, stopping - started))
        self.assertLessEqual(duration, closed - asked + 1.0, (duration, closed - asked))

        # The control bar's icon window and navigation menu.
        a.click_control(self.room(a), ICONS_BUTTON)
        icons = self.wait_skin(a, ICON_WINDOW, "icon window")
        a.click_control(icons, ICON_CLOSE)
        self.assertTrue(a.gone_skin(ICON_WINDOW, 10), "the icon window stays")
        calls = len(a.browser_calls())
        a.click_control(self.room(a), NAV_BUTTON)
        choose_menu_item(a, 0, self.menu_items(a))
        self.assertTrue(wait_for(lambda: len(a.browser_calls()) > calls, 20), "the navigation entry opens nothing")
        self.assertTrue(a.browser_calls()[-1].split(" ", 1)[-1].startswith("http"), a.browser_calls())

        # A moves to a private microphone: B reads the line, and his view of A ends (his window for
        # A goes and his client gives A's streams up at the relay); A stays on a microphone.
        self.take_mic(a, 1)
        self.assertTrue(wait_pane(b, PUBLIC_PANE, lambda t: "演示用户 上了私麦!" in t), pane_text(b, PUBLIC_PANE))
        self.assertTrue(wait_for(lambda: a_title not in self.video_windows(b), 30), list(self.video_windows(b)))
        self.assertTrue(relay.wait_line(lambda l: l.startswith("cmd code=4 a=%d b=%d" % (BOB, DEMO)), 30),
                        relay.text()[-2000:])
        self.assertEqual(self.text_of(a, MIC_BUTTON).strip(), "下麦")
        # A leaves the microphone: the server notes it, and his button offers it again.
        self.take_mic(a, 3)
        self.assertTrue(frames.wait_line(noted_like(r"mic user=%d status=0 " % DEMO), 30), frames.text()[-3000:])
        self.assertTrue(wait_for(lambda: self.text_of(a, MIC_BUTTON).strip() == "上麦", 10), self.text_of(a, MIC_BUTTON))
        self.assertNotIn(a_title, self.video_windows(b))
        self.take_mic(b, 3)

    def menu_items(self, member):
        """The number of items of the navigation menu: the entries of the member's navigation
        file (its top-level "nav" elements)."""
        self.assertTrue(popup_menu(member), "no navigation menu")
        import xml.etree.ElementTree as ElementTree
        return len(ElementTree.parse(os.path.join(member.folder, NAV_FILE)).getroot().findall("nav"))

    # ---- J6 ------------------------------------------------------------------------------------

    def test_j6_gifts_and_effects(self):
        a, b, frames = self.a, self.b, self.community.frames
        frames.skip()
        coins = int(self.text_of(a, COINS))
        b_gift = int(self.text_of(b, GIFT_COINS))
        # A picks B (the gift page's receiver follows the list), types 11 as the quantity and clicks
        # the rose.
        self.pick_member(a, B_NAME)
        self.assertTrue(wait_for(lambda: self.text_of(a, GIFT_RECEIVER) == B_NAME, 10), self.text_of(a, GIFT_RECEIVER))
        self.give(ROSE, 11, "gift=101 count=11 kind=1 price=1100", coins - 1100, b_gift + 1100)
        self.assertTrue(wait_pane(b, PRIVATE_PANE, lambda t: "演示用户 送给 您 11 朵玫瑰" in t), pane_text(b, PRIVATE_PANE))
        # The item announcement counts the eleven roses up in both public panes, one line a step.
        for member, giver, receiver in ((a, "您", B_NAME), (b, A_NAME, "您")):
            steps = ["%s 送给 %s 11 朵玫瑰，共 %d 玫瑰" % (giver, receiver, n) for n in range(1, 12)]
            self.assertTrue(wait_pane(member, PUBLIC_PANE, lambda t: steps[-1] in t), pane_text(member, PUBLIC_PANE))
            text = pane_text(member, PUBLIC_PANE)
            self.assertEqual([line for line in steps if line in text], steps, text)
            at = [text.index(line) for line in steps]
            self.assertEqual(at, sorted(at), "%s's steps out of order:\n%s" % (member.name, text))
        screenshot(a.inspect, "j6_gift_page")

        # One sports car (a big present): the line naming both members and the room in both
        # broadcast views.
        self.give(CAR, 1, "gift=201 count=1 kind=2 price=1000", coins - 2100, b_gift + 2100)
        big = "%s(%d) 在 %s(%d) 送给 %s(%d) 1 辆跑车" % (A_NAME, DEMO, ROOM_NAME, ROOM_ID, B_NAME, BOB)
        for member in (a, b):
            self.assertTrue(wait_pane(member, BROADCAST_VIEW, lambda t: "系统提示" in t and big in t),
                            pane_text(member, BROADCAST_VIEW))

        # The cheque: less than its minimum is refused with a box while the dialog stays and
        # nothing is sent; then 50000 to B.
        a.click_link(CHEQUE, a.tree().one_skin(GIFT_PANEL))
        cheque = self.wait_skin(a, CHEQUE_WINDOW, "cheque")
        self.assertEqual(a.tree().control(cheque["hwnd"], CHEQUE_RECEIVER)["text"], "%s(%d)" % (B_NAME, BOB))
        # It is dated today.
        today = time.localtime()
        self.assertEqual([a.tree().control(cheque["hwnd"], field)["text"] for field in CHEQUE_DATE],
                         [str(today.tm_year), "%02d" % today.tm_mon, "%02d" % today.tm_mday])
        amount = a.tree().control(cheque["hwnd"], CHEQUE_AMOUNT)["hwnd"]
        cheques = frames.text().count("gift=801 ")
        self.type_into(a, amount, "49999")
        a.click_control(cheque, CHEQUE_SEND)
        box = self.wait_skin(a, MESSAGE_BOX, "the cheque's minimum box")
        self.assertEqual(a.tree().control(box["hwnd"], MESSAGE_TEXT)["text"], "支票最小金额不能少于5万!")
        screenshot(a.inspect, "j6_cheque_minimum")
        a.click_control(box, MESSAGE_OK)
        self.assertTrue(a.gone_skin(MESSAGE_BOX, 20), "the cheque's minimum box stays")
        self.assertTrue(a.tree().one_skin(CHEQUE_WINDOW), "the cheque closed with the refusal")
        self.assertEqual(frames.text().count("gift=801 "), cheques, "a cheque under its minimum reached the server")
        self.type_into(a, amount, "50000")
        a.click_control(cheque, CHEQUE_SEND)
        self.assertTrue(a.gone_skin(CHEQUE_WINDOW, 20), "the cheque stays")
        self.assertTrue(frames.wait_line(noted_prefix("gift from=%d to=%d gift=801 count=50000 kind=5" % (DEMO, BOB)),
                                         30), frames.text()[-3000:])
        self.assertTrue(wait_for(lambda: self.text_of(a, COINS) == str(coins - 2100 - 50000), 20), self.balances(a))
        self.assertTrue(wait_for(lambda: self.text_of(b, GIFT_COINS) == str(b_gift + 2100 + 50000), 20),
                        self.balances(b))

        # A prop from the props package: a rotten egg for B.
        a.click_control(self.room(a), PROPS_BUTTON)
        props = self.wait_skin(a, PROPS, "props package")
        a.click_link(EGG, props)
        self.assertTrue(frames.wait_line(noted_like(r"gift from=%d to=%d gift=403 count=1 kind=4 .*result=0 why=ok "
                                                    r"stock=9" % (DEMO, BOB)), 30), frames.text()[-3000:])
        a.click_control(a.tree().one_skin(PROPS), PROPS_CLOSE)
        self.assertTrue(a.gone_skin(PROPS, 10), "the props package stays")

        # A room broadcast and a horn (the notice button's menu): B reads both.
        for item, text in ((0, "房间广播：今晚八点开播"), (1, "喇叭：欢迎大家来玩")):
            a.click_control(self.room(a), NOTICE_BUTTON)
            choose_menu_item(a, item, 2)
            horn = self.wait_skin(a, HORN, "horn")
            self.type_into(a, a.tree().control(horn["hwnd"], HORN_EDIT)["hwnd"], text)
            if item == 1:
                screenshot(a.inspect, "j6_horn")
            a.click_control(horn, HORN_SEND)
            self.assertTrue(a.gone_skin(HORN, 20), "the horn stays")
        self.assertTrue(wait_pane(b, PRIVATE_PANE, lambda t: "【房间广播】房间广播：今晚八点开播" in t),
                        pane_text(b, PRIVATE_PANE))
        self.assertTrue(frames.wait_line(noted_prefix("horn from=%d " % DEMO), 30), frames.text()[-3000:])
        self.assertTrue(wait_pane(b, BROADCAST_VIEW, lambda t: "%s(%d): 喇叭：欢迎大家来玩" % (A_NAME, DEMO) in t),
                        pane_text(b, BROADCAST_VIEW))

        # Fireworks for the room with a blessing: both members' players get the show file, then
        # the giver's name and the blessing as arguments of their own.
        a.click_control(self.room(a), SMOKE_BUTTON)
        smoke = self.wait_skin(a, SMOKE, "fireworks")
        # It shows what A has: five site-wide and two room fireworks.
        self.assertEqual(a.tree().control(smoke["hwnd"], SMOKE_COUNT)["text"], "您有5个全站烟花，2个房间烟花。")
        self.type_into(a, a.tree().control(smoke["hwnd"], SMOKE_BLESSING)["hwnd"], "祝 大家 快乐")
        a.click_control(smoke, SMOKE_KIND3)
        a.click_control(smoke, SMOKE_FIRE)
        self.assertTrue(frames.wait_line(noted_prefix("fireworks from=%d kind=3 scope=0 blessing=祝 大家 快乐" % DEMO),
                                         30), frames.text()[-3000:])
        self.assertTrue(a.gone_skin(SMOKE, 20), "the fireworks dialog stays")
        for member in (a, b):
            shown = wait_for(lambda: self.fireworks_calls(member), 60)
            self.assertTrue(shown, "%s's player never ran" % member.name)
            argv = shown[0]
            self.assertEqual(argv[0], member.fireworks)
            # Three arguments of their own: the show file, the caption and the blessing.
            show = argv[1:]
            self.assertEqual(len(show), 3, argv)
            self.assertTrue(os.path.isfile(show[0]), argv)
            self.assertEqual(os.path.dirname(show[0]), os.path.join(member.folder, "resource", "flash"))
            self.assertEqual(show[1:], ["%s(%d) 的烟花" % (A_NAME, DEMO), "祝 大家 快乐"])
        # The next opening shows the counts the server gave back.
        a.click_control(self.room(a), SMOKE_BUTTON)
        smoke = self.wait_skin(a, SMOKE, "fireworks")
        self.assertEqual(a.tree().control(smoke["hwnd"], SMOKE_COUNT)["text"], "您有5个全站烟花，1个房间烟花。")
        a.click_control(smoke, SMOKE_CLOSE)
        self.assertTrue(a.gone_skin(SMOKE, 20), "the fireworks dialog stays")

        # A shakes B: the X server moves B's frame away and back.
        frame_window = find_window(b.pid, name=b.frame()["text"], bound=10)
        watch = ConfigureWatch(self.procs, frame_window, os.path.join(self.community.top, "xev_b.log"))
        try:
            self.pick_member(a, B_NAME)
            a.click_control(self.room(a), SHAKE_BUTTON)
            # A second press within ten seconds is refused at A's end: one shake leaves.
            a.click_control(self.room(a), SHAKE_BUTTON)
            self.assertTrue(frames.wait_line(noted("shake from=%d target=%d value=10 delivered" % (DEMO, BOB)), 30),
                            frames.text()[-3000:])
            self.assertTrue(wait_pane(a, PRIVATE_PANE, lambda t: "请勿频繁发送震动，请十秒后再试！" in t),
                            pane_text(a, PRIVATE_PANE))
            self.assertEqual(frames.text().count(" note shake from="), 1, frames.text()[-3000:])
            self.assertTrue(wait_pane(b, PRIVATE_PANE, lambda t: "演示用户 发给您一个震动窗口！" in t),
                            pane_text(b, PRIVATE_PANE))
            self.assertTrue(wait_pane(a, PRIVATE_PANE, lambda t: "您发给 %d 一个震动窗口！" % BOB in t),
                            pane_text(a, PRIVATE_PANE))
            moved = wait_for(lambda: [p for p in watch.positions() if p != B_PLACE], 20)
            self.assertTrue(moved, "B's frame never moved: %r" % watch.positions())
            self.assertTrue(wait_for(lambda: (watch.positions() or [None])[-1] == B_PLACE, 20), watch.positions())
        finally:
            watch.close()
        self.assertEqual(b.frame()["rect"][:2], list(B_PLACE))

        # A siege and a banner from the server: both members' views show them.
        now = int(time.time())
        quoted = urllib.parse.quote(A_NAME)
        self.assertTrue(self.community.control(
            "event #%d siege user1=%d name1=%s user2=%d name2=%s template=1 amount=520 stamp=%d second=1" %
            (ROOM_ID, DEMO, quoted, BOB, B_NAME, now)))
        self.assertTrue(self.community.control(
            "event #%d banner count=2 e0.user1=%d e0.name1=%s e0.template=2 e0.amount=20000 e0.stamp=%d "
            "e1.user1=%d e1.name1=%s e1.user2=%d e1.name2=%s e1.template=1 e1.amount=7 e1.stamp=%d" %
            (ROOM_ID, DEMO, quoted, now, BOB, B_NAME, DEMO, quoted, now)))
        for member in (a, b):
            self.assertTrue(wait_pane(member, SIEGE_VIEW, lambda t: "演示用户(10001) 以 520 金币攻下了 Bob(1002) 的城池" in t),
                            pane_text(member, SIEGE_VIEW))
            self.assertTrue(wait_pane(member, BANNER_VIEW, lambda t: "恭喜 演示用户 获得 2万 大奖" in t and
                                      "Bob(1002) 送给 演示用户(10001) 7 金币" in t), pane_text(member, BANNER_VIEW))
        screenshot(a.inspect, "j6_siege_and_banner")

    def fireworks_calls(self, member):
        """The argument vectors the member's player stub received (one per line, then a blank)."""
        try:
            with open(member.fireworks_log, encoding="utf-8") as f:
                text = f.read()
        except OSError:
            return []
        return [block.split("\n") for block in text.split("\n\n") if block.strip()]


if __name__ == "__main__":
    status = run_under_xvfb(sys.argv)
    if status is not None:
        sys.exit(status)
    missing = [t for t in ("xev", "pactl", "paplay", "parec") if shutil.which(t) is None]
    if missing:
        for tool in missing:
            print("missing tool: %s (the journeys need it; tools/install-deps.sh installs it)" % tool, file=sys.stderr)
        sys.exit(1)
    driver.start_group("j4_j6")
    RUN = os.path.abspath(sys.argv.pop(1))
    unittest.main()
