#!/usr/bin/env python3
"""The real client started from a terminal, as a member starts it: under an X server of its own
(xvfb-run), from a run folder of its own (the journeys' driver: the executable hard-linked, a
recording xdg-open first on its PATH, its inspection channel), moved by real X input at the
positions the channel reports. No server runs: the login window shows all the same.

  quiet_terminal.py RUN_FOLDER

- A start and a quit with the login window's close button write nothing to the terminal (the
  client's standard output and error, together): what Qt's X plugin and the web engine say
  while they start goes to the debugger output.
- With ORMA_DEBUG_OUTPUT=1 those lines are there, and the quit leaves no web page behind its
  profile (the engine would say so).
- The browser the login window's 找回密码 starts (xdg-open) gets the member's environment as he
  started the client, not the variables the client set for its own libraries.
"""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e", "journeys"))

from driver import LOGIN, Client, Community, Processes, run_under_xvfb, wait_for, write_script  # noqa: E402

RUN = None
# The member starts his client without the debugger output unless a test says otherwise.
os.environ.pop("ORMA_DEBUG_OUTPUT", None)
CLOSE_BUTTON = 1063
GET_PASSWORD_BUTTON = 1084
# What the X plugin and the engine say when they start with the plugin's OpenGL part left out.
STARTUP_LINES = ("QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL are enabled",
                 "No suitable graphics backend found")
PAGE_LEFT_BEHIND = "Release of profile requested but WebEnginePage still not deleted"


class QuietTerminal(unittest.TestCase):
    def setUp(self):
        self.procs = Processes()
        self.community = Community(RUN, self.procs, "quiet")
        self.clients = []

    def tearDown(self):
        self.procs.stop_all()
        left = self.procs.still_running()
        for client in self.clients:
            client.close()
        self.community.close()
        self.assertFalse(left, "still running: %r" % left)

    def client(self, name, env):
        """A member's client, not started yet, with `env` added to the environment he starts it
        with."""
        client = Client(self.community, name, "demo", "demo123")
        self.clients.append(client)
        client.env.update(env)
        return client

    def login_window(self, client):
        login = client.wait_skin(LOGIN)
        self.assertIsNotNone(login, "no login window:\n" + client.output())
        return login

    def quit_with_close_button(self, client, login):
        client.click_control(login, CLOSE_BUTTON)
        self.assertEqual(client.process.wait(60), 0, client.output())

    def test_start_and_quit_say_nothing_and_the_browser_gets_the_members_environment(self):
        # The member's own switches for web engines stand for his programs; the client adds its
        # own for itself.
        client = self.client("quiet", {"QTWEBENGINE_CHROMIUM_FLAGS": "--no-first-run"})
        seen = os.path.join(client.private, "browser_environment")
        # The environment the opener was started with, before its shell changes any of it.
        write_script(os.path.join(client.stubs, "xdg-open"),
                     "#!/bin/sh\ncat /proc/$$/environ > '%s.tmp' && mv '%s.tmp' '%s'\n" % (seen, seen, seen))
        client.start()
        login = self.login_window(client)

        client.click_control(login, GET_PASSWORD_BUTTON)
        self.assertTrue(wait_for(lambda: os.path.exists(seen), 30), "the browser never started")
        with open(seen, "rb") as f:
            entries = [e.decode("utf-8", "replace") for e in f.read().split(b"\0") if e]
        browser = dict(e.split("=", 1) for e in entries)
        self.assertNotIn("QT_XCB_GL_INTEGRATION", browser)
        self.assertEqual(browser.get("QTWEBENGINE_CHROMIUM_FLAGS"), "--no-first-run")
        # Everything else as the member gave it.
        self.maxDiff = None
        self.assertEqual(browser, client.started_env)

        self.quit_with_close_button(client, login)
        self.assertEqual(client.output(), "")

    def test_the_debugger_output_holds_what_the_libraries_said(self):
        client = self.client("debug", {"ORMA_DEBUG_OUTPUT": "1"})
        client.start()
        self.quit_with_close_button(client, self.login_window(client))
        output = client.output()
        for line in STARTUP_LINES:
            self.assertIn(line + "\n", output)
        self.assertNotIn(PAGE_LEFT_BEHIND, output)


if __name__ == "__main__":
    status = run_under_xvfb(sys.argv, tools=("xvfb-run", "xdotool"))
    if status is not None:
        sys.exit(status)
    RUN = os.path.abspath(sys.argv.pop(1))
    unittest.main()
