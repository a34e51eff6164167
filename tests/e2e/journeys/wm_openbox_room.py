#!/usr/bin/env python3
"""The room journeys once more under a real window manager: openbox (tests/e2e/journeys/
openbox_rc.xml) manages the X server's windows, moves, resizes, minimises, maximises and stacks
them as a member asks it to, and gives the focus and the raising a desktop gives (a click focuses
and raises the window clicked); for the last journey xfwm4 (tests/fixtures/window_managers/
xfwm4.xml) takes its place.

  wm_openbox_room.py RUN_FOLDER

Member A (the demo account) logs in and enters room 4001. What the X server says of a window
(xdotool, xwininfo, xprop) is set beside what the client's channel says:

WM1 A moves his room with Alt and the left button, through openbox: the client's records follow,
and each popup opens at its control, where the X server shows that control: the control bar's
上麦 menu, the chat bar's emoticon box and its 屏 and 回 menus, the user list's right-click menu
and hover card, the chat target's drop-down list and a button's tooltip.
WM2 A clicks his room while 个人设置 runs over it: the dialog stays above it
(_NET_CLIENT_LIST_STACKING) and keeps the keys (a letter typed goes on into its nickname, and Esc
closes it).
WM3 Minimised and restored through openbox, minimised with the room's own button, restored
through openbox, minimised with the own button again, and brought back by a click on the tray
icon.
WM4 Maximised through openbox, then resized with Alt and the right button: the room fills the
window each time (the screen compared at points) and the client's records say so.
WM5 A second member's client at QT_SCALE_FACTOR=2: a skinned label of its login window is as
sharp as at scale 1 (A's login window, measured before he logged in), not a picture of the scale-1
label made bigger.
WM6 The windows the room owns have no task bar entry of their own (_NET_WM_STATE_SKIP_TASKBAR)
and go with it: an Alt+drag on the room takes the open emoticon box and its faces along, one on
the faces leaves them in the box; the member card, showing when openbox minimises the room, shows
again later as it should (not mapped minimised).
WM7 xfwm4 takes the screen from openbox: after the room's own maximise button, an Alt+drag takes
the room out of its maximised state with its own size, under the pointer, the room fills it, and
the own button maximises and restores it again.
"""
import os
import re
import subprocess
import sys
import time
import unittest

import driver
from driver import (LOGIN, MAIN_FRAME, ROOM, Client, Community, Processes, alt_drag, area_pixels, centre, click,
                    client_window_of_size, hover_click, key, move_pointer, net_wm_state, pointer,
                    run_under_xvfb, screenshot, stacking, start_openbox, start_tray, tray_icon, type_text, wait_for,
                    window_state, x_rect, xdotool)

RUN = None
HERE = os.path.dirname(os.path.abspath(__file__))
OPENBOX_CONFIG = os.path.join(HERE, "openbox_rc.xml")
XFWM4_CONFIG = os.path.join(driver.FIXTURES, "window_managers", "xfwm4.xml")
A_PLACE = (40, 40)
ROOM_ID = 4001
# The room window, its bars and their controls (tools/gen_skin.py).
ROOM_CONTROL, MIC_BUTTON = 1042, 1043
CHAT_INPUT, EMOTION_BUTTON, BLOCK_BUTTON, REPLY_BUTTON, TARGET_COMBO = 1021, 1022, 1025, 1034, 1031
USER_PANEL = 1050
MYINFO_BUTTON, ROOM_MIN, ROOM_MAX = 1015, 1018, 1020
SET_MY_INFO, SMI_NICK, SMI_CANCEL = 1094, 1096, 1099
LIST_VIEW, HEADER, CHAT_EDIT = "SysListView32", "SysHeader32", "RichEdit50W"
EMOTION_BOX, EMOTION_PAGE = "OVEmotionViewerBOX 1.x", "OVEmotionViewer 1.x"
COMBO_LIST, TOOLTIP = "ComboLBox", "tooltips_class32"
CARD_SIZE = (150, 312)
LABEL = "账  号："  # a label of the login window
MOVE = (150, 90)  # how far the Alt-drag moves the room
NEAR = 8  # how far (pixels) a popup may lie from its control and still be at it
TIP_BELOW = 20  # a tooltip shows this far below the pointer


def absolute_rect(window):
    """[left, top, right, bottom] of a window on the screen as the X server has it (xwininfo's
    absolute place), None when it is gone."""
    out = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True).stdout
    values = dict(re.findall(r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+)", out, re.M))
    if len(values) < 4:
        return None
    x, y = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
    return [x, y, x + int(values["Width"]), y + int(values["Height"])]


def grown(rect, by):
    return [rect[0] - by, rect[1] - by, rect[2] + by, rect[3] + by]


def meets(a, b):
    """Whether two rectangles [left, top, right, bottom] overlap or touch."""
    return a[0] <= b[2] and b[0] <= a[2] and a[1] <= b[3] and b[1] <= a[3]


def size_of(rect):
    return rect[2] - rect[0], rect[3] - rect[1]


def luma(pixel):
    r, g, b = pixel
    return (299 * r + 587 * g + 114 * b) // 1000


def grey_rows(rgb, width, height):
    return [[luma(rgb[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]


def steepness(rows):
    """How sharp the label's edges are: the mean of the largest tenth of the steps between
    neighbouring pixels along the rows, against the picture's whole range. Text drawn at twice the
    size keeps about four fifths of it; a picture made twice as big by smoothing keeps less than
    half."""
    steps = sorted(abs(row[x + 1] - row[x]) for row in rows for x in range(len(row) - 1))
    top = steps[-max(1, len(steps) // 10):]
    span = max(max(r) for r in rows) - min(min(r) for r in rows)
    return (sum(top) / len(top)) / span if span else 0.0


def detail_share(rows):
    """The share of the 2 x 2 blocks holding ink (not all the background's) whose four pixels are
    not alike: none for a picture drawn at half the size and made twice as big."""
    background = max(max(r) for r in rows)
    inked = unlike = 0
    for y in range(0, len(rows) - 1, 2):
        for x in range(0, len(rows[0]) - 1, 2):
            block = (rows[y][x], rows[y][x + 1], rows[y + 1][x], rows[y + 1][x + 1])
            if min(block) >= background - 8:
                continue
            inked += 1
            unlike += max(block) - min(block) > 8
    return unlike / inked if inked else 0.0


class RoomUnderOpenbox(driver.TwoMembersGroup):
    frame_window = None
    label_1x = None  # (steepness, detail share) of the label at scale 1

    @classmethod
    def setUpClass(cls):
        cls.procs = Processes()
        try:
            start_openbox(cls.procs, OPENBOX_CONFIG)
            start_tray(cls.procs)
            driver.point_clients_at_sound_daemon()
            cls.community = Community(RUN, cls.procs, "wm")
            cls.community.start()
            links = cls.community.lobby_links()
            cls.a = Client(cls.community, "a", "demo", "demo123").start()
            cls.label_1x = cls.measure_label(cls.a, 1)
            cls.a.login(A_PLACE)
            lobby = cls.a.wait_skin(driver.LOBBY)
            href = links["room-%d" % ROOM_ID]
            if not cls.a.find_link(href, lobby, bound=10):
                cls.a.click_control(lobby, 1002)  # 房间列表
            cls.a.click_link(href, lobby)
            assert cls.a.wait_skin(ROOM, 60), "no room window:\n%s" % cls.a.output()
            assert cls.community.frames.wait_line(driver.noted("enter=ok room=%d" % ROOM_ID), 60)
            frame = cls.a.frame()
            cls.frame_window = driver.find_window(cls.a.pid, name=frame["text"], bound=20)
            assert cls.frame_window, "no X window titled %r" % frame["text"]
        except BaseException:
            cls.tearDownClass()
            raise

    def tearDown(self):
        if self.a and self.a.process.poll() is None and self.a.inspect.ready():
            screenshot(self.a.inspect, "wm_end_%s" % self.id().rsplit(".", 1)[-1])

    # ---- where things are ----------------------------------------------------------------------

    def frame_rect(self):
        """The room's frame where the X server shows it."""
        rect = x_rect(self.frame_window)
        self.assertTrue(rect, "the frame's X window is gone")
        return rect

    def on_screen(self, w, tree=None):
        """Where a window inside the frame is on the screen: its place in the frame (the channel's
        rectangles, frame and window alike) from the frame's place at the X server."""
        tree = tree or self.a.tree()
        frame = tree.one_skin(MAIN_FRAME)
        fx, fy = self.frame_rect()[:2]
        dx, dy = fx - frame["rect"][0], fy - frame["rect"][1]
        r = w["rect"]
        return [r[0] + dx, r[1] + dy, r[2] + dx, r[3] + dy]

    def control(self, parent_skin, control_id):
        tree = self.a.tree()
        parent = tree.one_skin(parent_skin)
        self.assertTrue(parent, "no window %d" % parent_skin)
        w = tree.control(parent["hwnd"], control_id)
        self.assertTrue(w, "no control %d in %d" % (control_id, parent_skin))
        return self.on_screen(w, tree)

    def press_control(self, parent_skin, control_id, button=1):
        rect = self.control(parent_skin, control_id)
        hover_click(*centre(rect), button=button)
        return rect

    def popup(self, test, bound=10):
        """The client's shown top-level window for which test(window) holds."""
        def look():
            tree = self.a.tree()
            found = [w for w in tree.all if not w["parent"] and tree.shown(w) and test(w)]
            return found[-1] if found else None
        return wait_for(look, bound)

    def x_rect_of(self, w):
        """The X server's rectangle of the client's mapped window of that size (the popup's own
        window), None when there is none."""
        window = client_window_of_size(self.a.pid, size_of(w["rect"]), 2)
        return x_rect(window) if window else None

    def check_at(self, what, popup, anchor, near=NEAR):
        """The popup's window at the X server lies within `near` pixels of `anchor` (a control's
        rectangle or the pointer's point), and the channel's rectangle of it is the X server's."""
        shown = self.x_rect_of(popup)
        self.assertTrue(shown, "%s: no X window of %dx%d" % ((what,) + size_of(popup["rect"])))
        self.assertTrue(meets(grown(shown, near), anchor),
                        "%s opens at %r, away from its control at %r" % (what, shown, anchor))
        self.assertEqual(list(popup["rect"]), shown, "%s: the client's rectangle is not the X server's" % what)

    def put_away(self, test):
        """Escape, then, for a popup that does not go on Escape, a click into the room's chat edit."""
        key("Escape")
        if wait_for(lambda: self.popup(test, 0) is None, 3):
            return
        edits = [w for w in self.a.tree().all if w["class"] == CHAT_EDIT]
        if edits:
            click(*centre(self.on_screen(edits[0])))
        self.assertTrue(wait_for(lambda: self.popup(test, 0) is None, 5), "a popup stays")

    @classmethod
    def measure_label(cls, member, scale):
        """(steepness, detail share) of the login window's label LABEL as the screen shows it, the
        member's client drawing at `scale`. A's client (at scale 1) takes the screen's picture: a
        client at scale 2 would take only the quarter its screen's size names."""
        login = member.wait_skin(LOGIN, 60)
        assert login, "%s: no login window" % member.name
        tree = member.tree()
        label = next((w for w in tree.descendants(login["hwnd"]) if w["text"] == LABEL and tree.shown(w)), None)
        assert label, "%s: no label %r in the login window" % (member.name, LABEL)
        want = tuple(scale * v for v in size_of(login["rect"]))
        window = client_window_of_size(member.pid, want, 20)
        assert window, "%s: no X window of %r" % (member.name, want)
        wx, wy = x_rect(window)[:2]
        lx, ly = (label["rect"][0] - login["rect"][0]) * scale, (label["rect"][1] - login["rect"][1]) * scale
        width, height = size_of(label["rect"])
        rect = (wx + lx, wy + ly, wx + lx + width * scale, wy + ly + height * scale)
        shot = os.path.join(member.community.top, "label_%d.png" % scale)
        time.sleep(1)  # the window painted
        cls.a.inspect.shot(shot)
        screenshot(cls.a.inspect, "wm_login_scale_%d" % scale)
        rows = grey_rows(area_pixels(shot, rect), rect[2] - rect[0], rect[3] - rect[1])
        return steepness(rows), detail_share(rows)

    # ---- WM1 -----------------------------------------------------------------------------------

    def test_wm1_popups_open_at_their_controls_after_a_move_by_the_window_manager(self):
        before = self.frame_rect()
        tree = self.a.tree()
        room = tree.one_skin(ROOM)
        # Alt and the left button on the room's chat area, moved by MOVE.
        grip = centre(self.on_screen(tree.control(room["hwnd"], driver.PUBLIC_PANE), tree))
        alt_drag(grip, (grip[0] + MOVE[0], grip[1] + MOVE[1]))
        moved = wait_for(lambda: self.frame_rect()[:2] == [before[0] + MOVE[0], before[1] + MOVE[1]], 10)
        self.assertTrue(moved, "openbox did not move the room: %r -> %r" % (before, self.frame_rect()))
        screenshot(self.a.inspect, "wm1_moved")
        with self.subTest("the client's record of the frame"):
            self.assertEqual(list(self.a.frame()["rect"]), self.frame_rect())

        def menu(w):
            return w["class"] == driver.MENU_CLASS

        # The menus of the control bar's 上麦 and of the chat bar's 屏 and 回: at their buttons.
        buttons = (("the 上麦 menu", ROOM_CONTROL, MIC_BUTTON), ("the 屏 menu", CHAT_INPUT, BLOCK_BUTTON),
                   ("the 回 menu", CHAT_INPUT, REPLY_BUTTON))
        for what, parent, button in buttons:
            with self.subTest(what):
                anchor = self.press_control(parent, button)
                shown = self.popup(menu)
                self.assertTrue(shown, "%s did not open" % what)
                screenshot(self.a.inspect, "wm1_%d" % button)
                try:
                    self.check_at(what, shown, anchor)
                finally:
                    self.put_away(menu)

        # The emoticon box: at its button.
        with self.subTest("the emoticon box"):
            def viewer(w):
                return w["class"] == EMOTION_BOX
            anchor = self.press_control(CHAT_INPUT, EMOTION_BUTTON)
            shown = self.popup(viewer)
            self.assertTrue(shown, "the emoticon box did not open")
            try:
                self.check_at("the emoticon box", shown, anchor)
            finally:
                self.put_away(viewer)

        # The chat target's drop-down list: under its combo.
        with self.subTest("the drop-down list"):
            def dropped(w):
                return w["class"] == COMBO_LIST
            anchor = self.press_control(CHAT_INPUT, TARGET_COMBO)
            shown = self.popup(dropped)
            self.assertTrue(shown, "the chat target's list did not open")
            try:
                self.check_at("the drop-down list", shown, anchor)
            finally:
                self.put_away(dropped)

        # The user list: a right click on a row opens the member menu at the pointer; resting on
        # a row shows the member's card beside the list.
        tree = self.a.tree()
        panel = tree.one_skin(USER_PANEL)
        listing = next(w for w in tree.descendants(panel["hwnd"]) if w["class"] == LIST_VIEW and tree.shown(w))
        header = next((w for w in tree.descendants(listing["hwnd"]) if w["class"] == HEADER), None)
        place = self.on_screen(listing, tree)
        rows_top = self.on_screen(header, tree)[3] if header else place[1]
        row = (place[0] + 60, rows_top + 8)
        with self.subTest("the member card"):
            def card(w):
                return tuple(size_of(w["rect"])) == CARD_SIZE
            move_pointer(row[0] + 20, row[1] + 3)
            move_pointer(*row)
            shown = self.popup(card, 10)
            self.assertTrue(shown, "no member card")
            try:
                self.check_at("the member card", shown, place)
            finally:
                move_pointer(*centre(self.on_screen(tree.control(tree.one_skin(ROOM)["hwnd"], driver.PUBLIC_PANE))))
                wait_for(lambda: self.popup(card, 0) is None, 5)

        with self.subTest("the member menu"):
            hover_click(*row, button=3)
            shown = self.popup(menu)
            self.assertTrue(shown, "no member menu")
            at = pointer()
            try:
                self.check_at("the member menu", shown, [at[0], at[1], at[0], at[1]])
            finally:
                self.put_away(menu)
        # A button's tooltip: under the pointer resting on it.
        with self.subTest("a tooltip"):
            def tip(w):
                return w["class"] == TOOLTIP
            button = self.control(CHAT_INPUT, EMOTION_BUTTON)
            move_pointer(button[0] + 3, button[1] + 3)
            move_pointer(*centre(button))
            shown = self.popup(tip, 10)
            self.assertTrue(shown, "no tooltip")
            at = pointer()
            self.check_at("the tooltip", shown, [at[0], at[1], at[0], at[1]], TIP_BELOW + NEAR)

    # ---- WM2 -----------------------------------------------------------------------------------

    def test_wm2_a_dialog_stays_above_its_owner_and_keeps_the_keys(self):
        self.press_control(ROOM, MYINFO_BUTTON)
        dialog = self.a.wait_skin(SET_MY_INFO, 20)
        self.assertTrue(dialog, "no personal settings dialog")
        window = client_window_of_size(self.a.pid, size_of(dialog["rect"]))
        self.assertTrue(window, "no X window of the dialog")

        def nick():
            tree = self.a.tree()
            shown = tree.one_skin(SET_MY_INFO)
            return tree.control(shown["hwnd"], SMI_NICK) if shown else None
        try:
            # The member clicks into the nickname, then on the room where the dialog does not lie.
            over = x_rect(window)
            edit = nick()["rect"]
            click(over[0] + edit[2] - 4 - dialog["rect"][0], over[1] + centre(edit)[1] - dialog["rect"][1])
            before = nick()["text"]
            frame = self.frame_rect()
            spot = next(p for p in ((frame[0] + 80, frame[3] - 120), (frame[2] - 60, frame[3] - 60),
                                    (frame[0] + 80, frame[1] + 120)) if not meets(grown(over, 4), [p[0], p[1]] * 2))
            click(*spot)
            time.sleep(1)  # what openbox does with the click
            order = stacking()
            screenshot(self.a.inspect, "wm2_owner_clicked")
            self.assertIn(int(window), order, "the dialog is not among the managed windows")
            self.assertIn(int(self.frame_window), order)
            self.assertGreater(order.index(int(window)), order.index(int(self.frame_window)),
                               "the room went over its dialog: %r" % order)
            # What he types goes on into the nickname, and Esc closes the dialog.
            key("End")
            type_text("z")
            self.assertTrue(wait_for(lambda: (nick() or {}).get("text") == before + "z", 5),
                            "the typed letter did not reach the dialog: %r" % (nick() or {}).get("text"))
            key("Escape")
            self.assertTrue(self.a.gone_skin(SET_MY_INFO, 10), "Esc did not close the dialog")
        finally:
            # The dialog's 取消, brought to the front first when it went under.
            if self.a.tree().one_skin(SET_MY_INFO):
                xdotool("windowactivate", window)
            rect = x_rect(window)
            tree = self.a.tree()
            shown = tree.one_skin(SET_MY_INFO)
            if rect and shown:
                cancel = tree.control(shown["hwnd"], SMI_CANCEL)
                click(rect[0] + centre(cancel["rect"])[0] - shown["rect"][0],
                      rect[1] + centre(cancel["rect"])[1] - shown["rect"][1])
            self.assertTrue(self.a.gone_skin(SET_MY_INFO, 10), "the dialog stays")

    # ---- WM3 -----------------------------------------------------------------------------------

    def wait_state(self, state, bound=10):
        return wait_for(lambda: window_state(self.frame_window) == state, bound)

    def test_wm3_minimise_and_restore_by_the_window_manager_the_own_button_and_the_tray(self):
        w = self.frame_window
        steps = [
            ("openbox minimises", lambda: xdotool("windowminimize", w), "Iconic"),
            ("openbox restores", lambda: subprocess.run(["wmctrl", "-i", "-a", str(w)]), "Normal"),
            ("the room's own button minimises", lambda: self.press_control(ROOM, ROOM_MIN), "Iconic"),
            ("openbox restores", lambda: subprocess.run(["wmctrl", "-i", "-a", str(w)]), "Normal"),
            ("the own button minimises again", lambda: self.press_control(ROOM, ROOM_MIN), "Iconic"),
        ]
        for what, act, state in steps:
            act()
            self.assertTrue(self.wait_state(state), "%s: the room's state is %r, not %s" %
                            (what, window_state(w), state))
        # A left click on the tray icon brings it back.
        icon = wait_for(lambda: tray_icon(self.a.pid), 20)
        self.assertTrue(icon, "no tray icon")
        click(*centre(icon[1]))
        restored = self.wait_state("Normal")
        screenshot(self.a.inspect, "wm3_tray_click")
        if not restored:
            subprocess.run(["wmctrl", "-i", "-a", str(w)])
            self.wait_state("Normal")
        self.assertTrue(restored, "the tray click left the room %r" % window_state(w))
        self.assertTrue(wait_for(lambda: self.a.frame() is not None, 10), "the frame is not shown")

    # ---- WM4 -----------------------------------------------------------------------------------

    def check_filled(self, what):
        """The room fills the frame's window: the screen inside it is the room's (not black) at
        its corners and edges, the control bar keeps its place at the bottom right, and the
        client's record of the frame is the X server's."""
        rect = self.frame_rect()
        shot = os.path.join(self.community.top, "filled.png")
        time.sleep(1)  # the room laid out and painted
        self.a.inspect.shot(shot)
        screenshot(self.a.inspect, "wm4_%s" % what.replace(" ", "_"))
        left, top, right, bottom = rect
        points = [(right - 6, bottom - 6), (right - 6, top + 40), (left + 6, bottom - 6),
                  ((left + right) // 2, bottom - 4), (right - 4, (top + bottom) // 2)]
        for x, y in points:
            pixel = area_pixels(shot, (x, y, x + 1, y + 1))
            self.assertGreater(max(pixel), 24, "%s: the window is black at %r" % (what, (x, y)))
        tree = self.a.tree()
        shown = tree.one_skin(ROOM_CONTROL)  # the bar is a child window of the room, not a control
        self.assertTrue(shown, "%s: no control bar" % what)
        bar = self.on_screen(shown, tree)
        self.assertLessEqual(right - bar[2], 20, "%s: the control bar %r is not at the right of %r" %
                             (what, bar, rect))
        self.assertLessEqual(bottom - bar[3], 20, "%s: the control bar %r is not at the bottom of %r" %
                             (what, bar, rect))
        self.assertEqual(list(self.a.frame()["rect"]), rect, "%s: the client's record of the frame" % what)

    def test_wm4_maximise_and_resize_by_the_window_manager(self):
        w = str(self.frame_window)
        before = self.frame_rect()
        try:
            subprocess.run(["wmctrl", "-i", "-r", w, "-b", "add,maximized_vert,maximized_horz"])
            self.assertTrue(wait_for(lambda: size_of(self.frame_rect())[0] > size_of(before)[0] + 200, 10),
                            "openbox did not maximise the room: %r" % self.frame_rect())
            self.check_filled("maximised")
        finally:
            subprocess.run(["wmctrl", "-i", "-r", w, "-b", "remove,maximized_vert,maximized_horz"])
            wait_for(lambda: "_NET_WM_STATE_MAXIMIZED_HORZ" not in net_wm_state(w), 10)
        restored = wait_for(lambda: size_of(self.frame_rect()) == size_of(before), 10)
        self.assertTrue(restored, "openbox did not restore the room's size: %r" % self.frame_rect())
        # Alt and the right button near the bottom right corner: 200 wider, 100 higher.
        rect = self.frame_rect()
        grip = (rect[2] - 30, rect[3] - 30)
        alt_drag(grip, (grip[0] + 200, grip[1] + 100), button=3)
        grew = wait_for(lambda: size_of(self.frame_rect()) == (size_of(rect)[0] + 200, size_of(rect)[1] + 100), 10)
        self.assertTrue(grew, "openbox did not resize the room: %r -> %r" % (rect, self.frame_rect()))
        self.check_filled("resized")
        xdotool("windowsize", w, size_of(before)[0], size_of(before)[1])
        wait_for(lambda: size_of(self.frame_rect()) == size_of(before), 10)

    # ---- WM6 -----------------------------------------------------------------------------------

    def test_wm6_owned_windows_stay_out_of_the_task_bar_and_go_with_the_room(self):
        def emoticons(w):
            return w["class"] in (EMOTION_BOX, EMOTION_PAGE)

        def box_and_page():
            return self.popup(lambda w: w["class"] == EMOTION_BOX), self.popup(lambda w: w["class"] == EMOTION_PAGE)

        self.press_control(CHAT_INPUT, EMOTION_BUTTON)
        box, page = box_and_page()
        self.assertTrue(box and page, "the emoticon box did not open with its faces")
        try:
            windows = [self.frame_window] + [client_window_of_size(self.a.pid, size_of(w["rect"])) for w in (box, page)]
            for what, window in zip(("the box", "its faces"), windows[1:]):
                self.assertTrue(window, "no X window of %s" % what)
                self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", net_wm_state(window), "%s has a task bar entry" % what)

            def places():
                return [absolute_rect(w) for w in windows]
            # Alt+drag on the room's chat area: the box and its faces go with the room. Then on the
            # faces: they stay in the box, and the box in the room.
            tree = self.a.tree()
            chat = centre(self.on_screen(tree.control(tree.one_skin(ROOM)["hwnd"], driver.PUBLIC_PANE), tree))
            for what, start, by, moves in (("the room", chat, (60, 40), True),
                                           ("the faces", centre(places()[2]), (-60, -40), False)):
                before = places()
                alt_drag(start, (start[0] + by[0], start[1] + by[1]))
                if moves:
                    after = [[r[0] + by[0], r[1] + by[1], r[2] + by[0], r[3] + by[1]] for r in before]
                else:
                    after = before
                    time.sleep(1)  # what openbox does with the drag
                done = wait_for(lambda: places() == after, 10)
                screenshot(self.a.inspect, "wm6_dragged_%s" % what.split()[-1])
                self.assertTrue(done, "an Alt+drag on %s: %r, not %r" % (what, places(), after))
                self.assertTrue(wait_for(lambda: [list(w["rect"]) for w in [self.a.frame()] + list(box_and_page())] ==
                                         places(), 5), "the client's records are not the X server's")
        finally:
            self.put_away(emoticons)

        # The member card, shown as the pointer rests on a row; the room minimised through openbox
        # and restored; the card, shown again later, shows (it is not mapped minimised).
        tree = self.a.tree()
        listing = next(w for w in tree.descendants(tree.one_skin(USER_PANEL)["hwnd"])
                       if w["class"] == LIST_VIEW and tree.shown(w))
        rows = driver.list_rows(self.a, listing["hwnd"])
        self.assertGreater(len(rows), 1, "the room lists fewer than two members")

        def show_card(index):
            # The card shows anew for another member than the one it showed last.
            left, top, _, bottom = rows[index][1]
            row = (left + 60, (top + bottom) // 2)
            move_pointer(row[0] + 20, row[1] + 2)
            move_pointer(*row)
            return self.popup(lambda w: tuple(size_of(w["rect"])) == CARD_SIZE, 10)

        def card_window():
            return client_window_of_size(self.a.pid, CARD_SIZE, 5)

        self.assertTrue(show_card(-1), "no member card")
        card = card_window()
        self.assertTrue(card, "no X window of the member card")
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", net_wm_state(card), "the card has a task bar entry")
        xdotool("windowminimize", self.frame_window)
        self.assertTrue(self.wait_state("Iconic"), "openbox did not minimise the room")
        # The pointer elsewhere while the room is away, for longer than the card's timer waits.
        move_pointer(5, 5)
        time.sleep(2)
        subprocess.run(["wmctrl", "-i", "-a", str(self.frame_window)])
        self.assertTrue(self.wait_state("Normal"), "openbox did not restore the room")
        # The pointer away from the list: the card goes; then back on a row: it comes.
        move_pointer(*centre(self.on_screen(tree.control(tree.one_skin(ROOM)["hwnd"], driver.PUBLIC_PANE))))
        wait_for(lambda: self.popup(lambda w: tuple(size_of(w["rect"])) == CARD_SIZE, 0) is None, 5)
        shown = show_card(0)
        screenshot(self.a.inspect, "wm6_card_again")
        self.assertTrue(shown, "no member card after the room came back")
        card = card_window()
        self.assertTrue(card, "the member card is not on the screen")
        self.assertEqual(window_state(card), "Normal")
        move_pointer(*centre(self.on_screen(tree.control(tree.one_skin(ROOM)["hwnd"], driver.PUBLIC_PANE))))

    # ---- WM5 -----------------------------------------------------------------------------------

    def test_wm5_a_skinned_label_is_as_sharp_at_scale_2_as_at_scale_1(self):
        b = Client(self.community, "b", "bob", "hunter2")
        b.env = {"QT_SCALE_FACTOR": "2"}
        self.__class__.b = b
        b.start()
        try:
            steep_2x, detail_2x = self.measure_label(b, 2)
        finally:
            self.procs.stop(b.process)
        steep_1x, detail_1x = self.label_1x
        print("WM5: steepness %.2f at scale 1, %.2f at scale 2; unlike blocks %.2f at 1, %.2f at 2" %
              (steep_1x, steep_2x, detail_1x, detail_2x), file=sys.stderr)
        self.assertGreaterEqual(detail_2x, 0.5 * detail_1x,
                                "the label at scale 2 is its scale-1 picture made bigger (blocky)")
        self.assertGreaterEqual(steep_2x, 0.6 * steep_1x, "the label's edges are blurred at scale 2")

    # ---- WM7 -----------------------------------------------------------------------------------

    def test_wm7_the_own_maximise_then_a_move_under_xfwm4(self):
        driver.start_xfwm4(self.procs, XFWM4_CONFIG, os.path.join(self.community.top, "xfwm4"))
        normal = self.frame_rect()

        def maximised():
            return {"_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT"} <= net_wm_state(self.frame_window)
        # The room's own maximise button.
        self.press_control(ROOM, ROOM_MAX)
        self.assertTrue(wait_for(lambda: maximised() and size_of(self.frame_rect())[0] > size_of(normal)[0], 10),
                        "the own button did not maximise the room: %r" % self.frame_rect())
        self.check_filled("maximised under xfwm4")
        # Alt and the left button on the chat area: xfwm4 takes the room out of its maximised state
        # and gives it back its own size, under the pointer.
        tree = self.a.tree()
        grip = centre(self.on_screen(tree.control(tree.one_skin(ROOM)["hwnd"], driver.PUBLIC_PANE), tree))
        to = (grip[0] + 100, grip[1] + 60)
        alt_drag(grip, to)
        back = wait_for(lambda: not maximised() and size_of(self.frame_rect()) == size_of(normal), 10)
        screenshot(self.a.inspect, "wm7_dragged")
        self.assertTrue(back, "the room is %r after the drag, not of its own size %r" % (self.frame_rect(), normal))
        rect = self.frame_rect()
        self.assertTrue(rect[0] <= to[0] < rect[2] and rect[1] <= to[1] < rect[3], "the room is not under the pointer")
        self.check_filled("dragged out of its maximised state")
        # The own maximise button again, and its restore.
        for what, want in (("maximises", True), ("restores", False)):
            self.press_control(ROOM, ROOM_MAX)
            self.assertTrue(wait_for(lambda: maximised() == want and
                                     (want or size_of(self.frame_rect()) == size_of(normal)), 10),
                            "the own button no longer %s the room: %r" % (what, self.frame_rect()))
            self.check_filled("the own button %s" % what)


if __name__ == "__main__":
    status = run_under_xvfb(sys.argv, driver.WM_TOOLS)
    if status is not None:
        sys.exit(status)
    driver.start_group("wm")
    RUN = os.path.abspath(sys.argv.pop(1))
    unittest.main()
