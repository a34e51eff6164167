#!/usr/bin/env python3
"""The run command with the real client under an X server (run by xvfb-run, with trayer as the
tray host), as a new user meets it: tools/run.sh --no-build in a private tree of its own (the
built programs and data of the run folder copied or linked in, free ports), driven with xdotool
as the member's keyboard and mouse and watched with xdotool and the servers' logs.

  j1_login.py RUN_FOLDER

Three runs of one tree: the first shows the age notice (confirmed with Enter), then the login
window; Enter logs in as the saved demo account (the fake server checks the check code), the
resource check shows and the main frame appears, its lobby asking the web fixture for the room
list with the member's credentials and for the navigation page with the member's line; the client
is ended by SIGTERM. The second start
shows no age notice (it was shown once) and the login window's close button (1063) is clicked;
the third closes the login window as a window manager does. Each time every pid the script
started (and the client) is gone.
With ORMA_SCREENSHOT_DIR set, the screen is saved there as a PNG at each window met, taken by the
client through its inspection channel.
"""
import hashlib
import json
import os
import re
import signal
import subprocess
import sys
import time
import unittest

import driver
from driver import (TOP, Tree, alive, click, find_window, press, run_under_xvfb, screenshot, shown_windows, wait_for,
                    window_geometry, window_manager_close, window_of_size)

RUN = None

# Skin sizes of the windows met (tools/gen_skin.py): the age notice, the login window and the
# resource check.
NOTICE_SIZE = (360, 240)
LOGIN_SIZE = (360, 300)
CHECK_SIZE = (360, 220)
FRAME_TITLE = "视频社区--演示用户"  # the main frame's title: the community, then the member
TITLE_SLOT = 1  # the close button's title-band slot, counted from the right
SCREENSHOTS = os.environ.get("ORMA_SCREENSHOT_DIR")


def close_button_point(geometry):
    """The centre of the close button: title-band slot 1 sits 6 + 24 pixels from the right edge,
    20 x 18 at y 5."""
    x, y, w, _ = geometry
    left = w - 6 - TITLE_SLOT * 24
    return x + left + 10, y + 14


class LoginJourneyTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tray = subprocess.Popen(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        cls.tray.terminate()
        cls.tray.wait(10)

    def setUp(self):
        self.tree = Tree(RUN)
        self.script = None

    def tearDown(self):
        if self.script and self.script.poll() is None:
            os.killpg(self.script.pid, signal.SIGTERM)
            try:
                self.script.wait(20)
            except subprocess.TimeoutExpired:
                os.killpg(self.script.pid, signal.SIGKILL)
                self.script.wait()
        self.tree.close()

    def client_pid(self):
        """The client's pid: the script's child running the run folder's program."""
        def look():
            try:
                with open("/proc/%d/task/%d/children" % (self.script.pid, self.script.pid)) as f:
                    children = f.read().split()
            except OSError:
                return None
            for child in children:
                try:
                    if os.path.realpath("/proc/%s/exe" % child) == os.path.realpath(os.path.join(self.tree.run,
                                                                                              "orma")):
                        return int(child)
                except OSError:
                    pass
            return None
        pid = wait_for(look, 60)
        self.assertIsNotNone(pid, "the client never started:\n" + self.tree.output())
        return pid

    def ended(self, bound=60):
        try:
            return self.script.wait(bound)
        except subprocess.TimeoutExpired:
            self.fail("the run command did not end:\n" + self.tree.output())

    def assert_all_stopped(self, pids):
        for name, pid in pids.items():
            self.assertFalse(alive(pid), "%s (pid %d) still runs" % (name, pid))

    def login_window(self, client):
        window = find_window(client, size=LOGIN_SIZE)
        self.assertIsNotNone(window, "no login window: %r\n%s" % (shown_windows(client), self.tree.output()))
        return window

    def first_query(self, path):
        """The query of the web fixture's first request for `path`, None before there is one."""
        for line in self.tree.log("web_requests.log").splitlines():
            try:
                entry = json.loads(line)
            except ValueError:
                continue
            if entry.get("path") == path:
                return entry.get("query")
        return None

    def assert_first_lobby_requests(self):
        """The lobby's first pages: the room list with the member's credentials and the navigation
        page with the member's line, each with the time of the request."""
        digest = hashlib.md5(b"demo123").hexdigest()
        home = wait_for(lambda: self.first_query("/lobby/home.php"), 60)
        nav = wait_for(lambda: self.first_query("/lobby/navigate.php"), 60)
        self.assertIsNotNone(home, self.tree.log("web_requests.log"))
        self.assertIsNotNone(nav, self.tree.log("web_requests.log"))
        match = re.fullmatch(r"&userid=10001&password=%s&usertype=1&time=(\d+)" % digest, home)
        self.assertIsNotNone(match, home)
        self.assertLess(abs(int(match.group(1)) - time.time()), 600, home)
        match = re.fullmatch(r"&time=(\d+)&nettype=([01])", nav)
        self.assertIsNotNone(match, nav)
        self.assertLess(abs(int(match.group(1)) - time.time()), 600, nav)

    def test_sigterm_after_logging_in_then_the_close_button_on_the_next_start(self):
        # First start: the age notice, confirmed with Enter.
        self.script = self.tree.start()
        client = self.client_pid()
        pids = self.tree.started()
        self.assertEqual(sorted(pids), ["audio_relay", "community_web", "fake_server", "media_relay"], self.tree.output())
        pids["client"] = client
        self.assertIn("first start: account demo, password demo123", self.tree.output())
        notice = find_window(client, name="适龄提示")
        self.assertIsNotNone(notice, "no age notice: %r" % shown_windows(client))
        self.assertEqual(window_geometry(notice)[2:], NOTICE_SIZE)
        screenshot(self.tree.channel(), "j1_age_notice")
        press(notice, "Return")

        # The login window; Enter logs in as the remembered demo account.
        login = self.login_window(client)
        self.assertIsNone(find_window(client, name="适龄提示", bound=0))
        screenshot(self.tree.channel(), "j1_login")
        press(login, "Return")
        # The check window (its page "coming.htm"): with the digest matching it ends within a few
        # of its 100 ms periods, so the server's window list is read by one quick program at a
        # short step.
        check = wait_for(lambda: window_of_size(CHECK_SIZE), 30, step=0.005)
        self.assertIsNotNone(check, "no check window: %r\n%s" % (shown_windows(client),
                                                                  self.tree.log("fake_server_frames.log")))
        screenshot(self.tree.channel(), "j1_check")
        self.assertTrue(wait_for(lambda: "checkcode=ok" in self.tree.log("fake_server_frames.log"), 30),
                        self.tree.log("fake_server_frames.log"))
        # Then the main frame, titled with the member, once the login window has gone.
        frame = wait_for(lambda: [w for w, (title, g) in shown_windows(client).items()
                                  if title.startswith(FRAME_TITLE) and g[2] > LOGIN_SIZE[0] and g[3] > LOGIN_SIZE[1]],
                         60)
        self.assertTrue(frame, "no main frame: %r" % shown_windows(client))
        self.assertIsNone(find_window(client, size=LOGIN_SIZE, bound=0))
        screenshot(self.tree.channel(), "j1_main_frame")
        self.assert_first_lobby_requests()

        os.kill(client, signal.SIGTERM)
        status = self.ended()
        self.assertIn(status, (143, 128 + 15, 0), self.tree.output())
        self.assert_all_stopped(pids)
        self.assertIn("community logs: %s" % self.tree.logs, self.tree.output())

        # Second start: the notice was shown once; the login window's close button ends it all.
        self.tree.out.close()
        self.script = self.tree.start()
        client = self.client_pid()
        pids = self.tree.started()
        pids["client"] = client
        login = self.login_window(client)
        self.assertIsNone(find_window(client, name="适龄提示", bound=0))
        click(*close_button_point(window_geometry(login)))
        self.assertEqual(self.ended(), 0, self.tree.output())
        self.assert_all_stopped(pids)

        # Third start: the window manager's close request on the login window ends it as well.
        self.tree.out.close()
        self.script = self.tree.start()
        client = self.client_pid()
        pids = self.tree.started()
        pids["client"] = client
        login = self.login_window(client)
        self.assertTrue(window_manager_close(login))
        self.assertEqual(self.ended(), 0, self.tree.output())
        self.assert_all_stopped(pids)

    def test_register_opens_the_registration_page_and_a_stalled_check_stays(self):
        reg_size = (520, 420)
        # The tree's own community file, the updater's download stalled: the check window stays
        # while its worker waits (bounded), as on a slow line.
        os.unlink(os.path.join(self.tree.top, "tests"))
        for part in ("", "fixtures", "fixtures/fake_servers"):
            src, dst = os.path.join(TOP, "tests", part), os.path.join(self.tree.top, "tests", part)
            os.makedirs(dst, exist_ok=True)
            for name in os.listdir(src):
                if name not in ("fixtures", "fake_servers", "community.conf"):
                    os.symlink(os.path.join(src, name), os.path.join(dst, name))
        with open(os.path.join(TOP, "tests/fixtures/fake_servers/community.conf"), encoding="utf-8") as f:
            text = f.read().replace("[web]\n", "[web]\nstall /update\\OMupdate.exe = 1\n", 1)
        with open(os.path.join(self.tree.top, "tests/fixtures/fake_servers/community.conf"), "w",
                  encoding="utf-8") as f:
            f.write(text)
        self.script = self.tree.start()
        client = self.client_pid()
        pids = self.tree.started()
        pids["client"] = client
        press(find_window(client, name="适龄提示"), "Return")
        login = self.login_window(client)
        # The register button (1090) opens the registration window with the community's page.
        x, y, _, _ = window_geometry(login)
        click(x + 262 + 35, y + 262 + 14)
        reg = find_window(client, size=reg_size)
        self.assertIsNotNone(reg, "no registration window: %r" % shown_windows(client))
        self.assertTrue(wait_for(lambda: "/register.htm?from=client" in self.tree.log("web_requests.log"), 30),
                        self.tree.log("web_requests.log"))
        if SCREENSHOTS:
            wait_for(lambda: False, 3)  # the page paints before the picture is taken
        screenshot(self.tree.channel(), "j1_registration")
        self.assertTrue(window_manager_close(reg))
        self.assertTrue(wait_for(lambda: find_window(client, size=reg_size, bound=0) is None, 30))
        # Logging in: the check window shows its page and stays while the download stalls.
        press(login, "Return")
        check = find_window(client, size=CHECK_SIZE, bound=60)
        self.assertIsNotNone(check, "no check window: %r" % shown_windows(client))
        self.assertTrue(wait_for(lambda: "OMupdate.exe" in self.tree.log("web_requests.log"), 30),
                        self.tree.log("web_requests.log"))
        if SCREENSHOTS:
            wait_for(lambda: False, 3)  # the page paints before the picture is taken
        self.assertIsNotNone(find_window(client, size=CHECK_SIZE, bound=0))
        screenshot(self.tree.channel(), "j1_check_stalled")
        os.kill(client, signal.SIGTERM)
        self.assertIn(self.ended(), (143, 0), self.tree.output())
        self.assert_all_stopped(pids)


if __name__ == "__main__":
    status = run_under_xvfb(sys.argv)
    if status is not None:
        sys.exit(status)
    driver.start_group("j1")
    RUN = os.path.abspath(sys.argv.pop(1))
    unittest.main()
