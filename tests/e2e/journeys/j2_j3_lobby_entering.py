#!/usr/bin/env python3
"""Journeys 2 and 3 with two real clients on one X screen: the lobby, and entering rooms.

  j2_j3_lobby_entering.py RUN_FOLDER

The local community as the run command starts it (relays, fake server with its control input
open, web fixture), the room links pointing at a gate in front of the room server. Member A is
the demo account (owner of room 4001), member B is bob; each logs in with his saved account.

J2 lobby: A's lobby shows the room list (a link per room) and the navigation pane, both asked of
the web fixture with A's credentials; the navigation pane's game link opens the game popup with
its page, 线路 the line window.
J3 entering: A clicks room 4001's link: the wait window while the room server has not answered,
then the room window with its panes filled. B clicks 4002's, types a wrong password (the skinned
box, clicked away), then "4002" and is in room 4002; from there he goes back to the lobby and
clicks 4001's link: the server hears him leave 4002 (0x101C) before his room login for 4001, and
both members are in 4001.
"""
import hashlib
import os
import sys
import unittest

import driver
from driver import (LOBBY, ROOM, Client, Community, Processes, centre, click, note_seen, noted, noted_like,
                    noted_prefix, received, run_under_xvfb, screenshot, start_tray, type_text, wait_for,
                    wait_painted)

RUN = None
A_PLACE, B_PLACE = (0, 0), (800, 260)
GAME_POPUP = 1206
GAME_CLOSE = 1207
LINE_WINDOW = 1224
LINE_BUTTON = 1008
LINE_CANCEL = 1229
WAIT_WINDOW = 1221
PASSWORD_WINDOW = 1062
PASSWORD_EDIT = 1064
PASSWORD_OK = 1065
MESSAGE_BOX = 1164
MESSAGE_TEXT = 1167
MESSAGE_OK = 1165
ROOM_LOBBY_BUTTON = 1014
ROOM_LIST_BUTTON = 1002
WRONG_PASSWORD = "对不起房间密码错误，无法进入房间！"
DEMO, BOB = 10001, 1002
FIRST_GIFT = "ormap://101/"  # the first gift of the gift page (the resource pack's gift table)


class LobbyAndEntering(driver.TwoMembersGroup):
    @classmethod
    def setUpClass(cls):
        cls.procs = Processes()
        cls.community = None
        cls.a = cls.b = None
        try:
            start_tray(cls.procs)
            cls.community = Community(RUN, cls.procs, "j2")
            cls.community.start()
            cls.links = cls.community.lobby_links()
            cls.a = Client(cls.community, "a", "demo", "demo123").start()
            cls.a.login(A_PLACE)
            cls.b = Client(cls.community, "b", "bob", "hunter2").start()
            cls.b.login(B_PLACE)
        except BaseException:
            cls.tearDownClass()
            raise

    # ---- helpers -------------------------------------------------------------------------------

    def room_href(self, room):
        return self.links["room-%d" % room]

    def query_of(self, path, account_field):
        """The query of the web fixture's first request for `path` holding `account_field`."""
        for entry in self.community.requests():
            if entry.get("path") == path and account_field in (entry.get("query") or ""):
                return entry["query"]
        return None

    def panes_filled(self, member):
        """The room window's chat panes have their first lines and its gift page its gifts."""
        tree = member.tree()
        room = tree.one_skin(ROOM)
        gifts = member.find_link(FIRST_GIFT, room, bound=0) if room else None
        if not gifts:
            return False
        texts = []
        for w in tree.descendants(room["hwnd"]):
            if not tree.shown(w):
                continue
            answer = member.inspect.ask("chat %d" % w["hwnd"])
            if answer.get("ok") and answer.get("text", "").strip():
                texts.append(answer["text"])
        return gifts[0] if texts else False

    def painted(self, member, window):
        """Waits until the window's page is painted on the screen (more than one colour)."""
        scratch = os.path.join(self.community.top, "scratch.png")
        self.assertTrue(wait_painted(member.inspect, window["hwnd"], scratch), "%s: %s stays blank" %
                        (member.name, window["class"]))

    def browser_in(self, member, window):
        tree = member.tree()
        found = [w for w in tree.descendants(window["hwnd"]) if w["class"] == "OrmaWebBrowser" and tree.shown(w)]
        self.assertTrue(found, "%s: no browser in %s" % (member.name, window["class"]))
        return found[0]

    def enter_with_password(self, member, password):
        """Clicks room 4002's link, types `password` into the password window and confirms it."""
        member.click_link(self.room_href(4002))
        if not member.wait_skin(PASSWORD_WINDOW, 20):
            # A click the page let pass (seen under load right after a box closed over the lobby):
            # the member clicks again; the run's output says so.
            print("J3: %s's click on room 4002's link had no effect" % member.name, file=sys.stderr)
            member.click_link(self.room_href(4002))
        prompt = self.wait_skin(member, PASSWORD_WINDOW, "password window")
        member.click_control(prompt, PASSWORD_EDIT)
        type_text(password)
        typed = wait_for(lambda: member.tree().control(prompt["hwnd"], PASSWORD_EDIT)["text"] == password, 10)
        self.assertTrue(typed, "the password edit holds %r" % member.tree().control(prompt["hwnd"], PASSWORD_EDIT))
        return prompt

    # ---- J2 ------------------------------------------------------------------------------------

    def test_j2_lobby(self):
        a = self.a
        # The room list and the navigation pane, asked with A's credentials.
        digest = hashlib.md5(b"demo123").hexdigest()
        home = wait_for(lambda: self.query_of("/lobby/home.php", "userid=%d" % DEMO), 60)
        self.assertIsNotNone(home, self.community.requests())
        self.assertRegex(home, r"^&userid=%d&password=%s&usertype=\d+&time=\d+$" % (DEMO, digest))
        self.assertIsNotNone(wait_for(lambda: self.query_of("/lobby/navigate.php", "nettype="), 60))
        lobby = a.wait_skin(LOBBY)
        rooms = [a.find_link(self.room_href(room), lobby) for room in (4001, 4002)]
        self.assertTrue(all(rooms), "the room list shows no room links")
        game = a.find_link(self.links["nav-flash"], lobby)
        self.assertTrue(game, "the navigation pane shows no game link")
        # The room list lies right of the navigation pane.
        self.assertGreater(rooms[0][1][0], game[1][2] - 1)
        # B's lobby has its room list too (for the picture of both).
        b_rooms = self.b.find_link(self.room_href(4001), self.b.wait_skin(LOBBY))
        self.assertTrue(b_rooms, "B's room list is empty")
        for member, pane in ((a, rooms[0][0]), (a, game[0]), (self.b, b_rooms[0])):
            self.painted(member, pane)
        screenshot(a.inspect, "j2_lobby")

        # The game link: the game popup with its page.
        click(*centre(game[1]))
        popup = self.wait_skin(a, GAME_POPUP, "game popup")
        self.assertTrue(wait_for(lambda: self.query_of("/game/egg.php", "game=egg"), 30), self.community.requests())
        self.painted(a, self.browser_in(a, popup))
        screenshot(a.inspect, "j2_game_popup")
        a.click_control(popup, GAME_CLOSE)
        self.assertTrue(a.gone_skin(GAME_POPUP), "the game popup stays")

        # 线路: the line window, cancelled.
        a.click_control(a.wait_skin(LOBBY), LINE_BUTTON)
        line = self.wait_skin(a, LINE_WINDOW, "line window")
        screenshot(a.inspect, "j2_line_window")
        a.click_control(line, LINE_CANCEL)
        self.assertTrue(a.gone_skin(LINE_WINDOW), "the line window stays")

    # ---- J3 ------------------------------------------------------------------------------------

    def test_j3_entering(self):
        a, b, frames = self.a, self.b, self.community.frames
        frames.skip()
        gate = self.community.gate

        # A: the wait window while the room server has not answered, then the room window.
        gate.close_gate()
        try:
            a.click_link(self.room_href(4001), a.wait_skin(LOBBY))
            self.wait_skin(a, WAIT_WINDOW, "wait window", 30)
            # ... while the gate holds its room connection.
            self.assertTrue(wait_for(lambda: gate.held == 1, 20), "no room connection held: %d" % gate.held)
            note_seen(a.inspect)
        finally:
            gate.open_gate()
        self.wait_skin(a, ROOM, "room window")
        self.assertTrue(a.gone_skin(WAIT_WINDOW), "the wait window stays")
        self.assertTrue(frames.wait_line(noted("enter=ok room=4001")), frames.text()[-3000:])
        gifts = wait_for(lambda: self.panes_filled(a), 60)
        self.assertTrue(gifts, "A's room panes stay empty")
        self.painted(a, gifts)
        screenshot(a.inspect, "j3_room_4001")

        # B: a wrong password gives the skinned box, clicked away; the lobby stays.
        self.enter_with_password(b, "wrong")
        screenshot(b.inspect, "j3_password_prompt")
        b.click_control(b.wait_skin(PASSWORD_WINDOW), PASSWORD_OK)
        box = self.wait_skin(b, MESSAGE_BOX, "message box")
        self.assertEqual(b.tree().control(box["hwnd"], MESSAGE_TEXT)["text"], WRONG_PASSWORD)
        screenshot(b.inspect, "j3_wrong_password")
        b.click_control(box, MESSAGE_OK)
        self.assertTrue(b.gone_skin(MESSAGE_BOX), "the box stays")
        self.assertIsNone(b.tree().one_skin(ROOM))

        # Then "4002": B is in room 4002.
        self.enter_with_password(b, "4002")
        b.click_control(b.wait_skin(PASSWORD_WINDOW), PASSWORD_OK)
        self.wait_skin(b, ROOM, "room window")
        self.assertTrue(frames.wait_line(noted("enter=ok room=4002")), frames.text()[-3000:])
        # The camera state B's client announces on entry asks for no microphone, so the room's
        # lack of a free microphone refuses nothing (and no box comes up).
        mic = frames.wait_line(noted_prefix("mic user=%d " % BOB))
        self.assertTrue(mic, frames.text()[-3000:])
        self.assertTrue(mic.endswith(" result=0"), mic)

        # From there back to the lobby and into 4001: he leaves 4002 first.
        b.click_control(b.wait_skin(ROOM), ROOM_LOBBY_BUTTON)
        lobby = self.wait_skin(b, LOBBY, "lobby")
        # The lobby shows its saved page again (the group and game page), whose page replaces the
        # room list B left (no room link is shown once it has); 房间列表 brings the list back.
        self.assertTrue(wait_for(lambda: any(e.get("path") == "/lobby/game.php" for e in self.community.requests()),
                                 30), self.community.requests())
        self.assertTrue(wait_for(lambda: b.find_link(self.room_href(4001), lobby, bound=0) is None, 30),
                        "the lobby's saved page does not replace the room list")
        b.click_control(lobby, ROOM_LIST_BUTTON)
        pane, _ = b.find_link(self.room_href(4001), lobby)
        self.painted(b, pane)
        b.click_link(self.room_href(4001), lobby)
        left_4002 = received(0x101C, lambda f: f.u32(0) == BOB and f.u32(4) == 4002)
        leave = frames.wait_line(left_4002, 20)
        if not leave:
            # A click the page let pass (seen rarely right after the list came back): the member
            # clicks again; the run's output says so.
            print("J3: B's first click on room 4001's link had no effect; the lobby's pages: %r" %
                  [(e.get("path"), e.get("query")) for e in self.community.requests()
                   if "userid=%d" % BOB in (e.get("query") or "")], file=sys.stderr)
            b.click_link(self.room_href(4001), lobby)
            leave = frames.wait_line(left_4002, 40)
        self.assertTrue(leave, frames.text()[-3000:])
        # His next room login (0x1010) carries room 4001 in its enciphered block.
        self.assertTrue(frames.wait_line(received(0x1010)), "no room login after leaving 4002")
        login = frames.wait_line(noted_like(r"loginroom=ok userid=%d .*\broom=4001 " % BOB))
        self.assertTrue(login, "no room login for 4001 after leaving 4002:\n" + frames.text()[-3000:])
        self.assertTrue(frames.wait_line(noted("enter=ok room=4001")), frames.text()[-3000:])
        self.wait_skin(b, ROOM, "room window")
        gifts = wait_for(lambda: self.panes_filled(b), 60)
        self.assertTrue(gifts, "B's room panes stay empty")
        self.painted(b, gifts)
        screenshot(b.inspect, "j3_b_in_4001")


if __name__ == "__main__":
    status = run_under_xvfb(sys.argv)
    if status is not None:
        sys.exit(status)
    driver.start_group("j2_j3")
    RUN = os.path.abspath(sys.argv.pop(1))
    unittest.main()
