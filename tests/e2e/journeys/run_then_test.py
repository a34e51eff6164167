#!/usr/bin/env python3
"""The README's two commands in their order: a member's session in the run folder first, then the
tests. The run folder is the member's: his sessions leave their files there (the navigation
downloaded from the web site, the saved accounts, the settings, the local database, pictures,
recordings, logs). The tests run apart from it, from the tests' folder, so none of it changes what
they see, and they write nothing into it.

  run_then_test.py BUILD_DIR RUN_FOLDER Layout|UsedRunFolder

Layout: no test the build tree's ctest lists names the run folder or a path in it, neither as its
program, its arguments, its working folder nor in its environment.

UsedRunFolder: a real session uses a copy of the run folder (the client's own files as a member's
run folder holds them, and every other program the build put there): the community started, the
demo account logged in, room 4001 entered and the program ended from the lobby, which leaves the
navigation from the web fixture, user.dat, usersetting.ini and omlocal.db in it; a picture, a
recording and the crash reporter's log are added as other sessions leave them. Then the room
control bar's navigation cases, which read the navigation file beside their program, run as ctest
runs them, with the used copy in place of the run folder (every path into the run folder in their
commands, working folders and environment leads into the copy): they pass, and leave the copy as it
was.
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest

import driver
from driver import LOBBY, ROOM, Client, Community, Processes, run_under_xvfb, wait_for

BUILD = RUN = None
SCRIPT = os.path.abspath(__file__)

# The cases whose menu reads "webnavigate.xml" beside their program when the frame starts.
NAVIGATION_CASES = (r"^RoomControlTest\.(TheNavigationMenuOpensCentredUnderItsButtonAndItsCommandsOpenTheCaptionsLinks"
                    r"|EachItemChosenInTheNavigationMenuOpensItsLink)$")
CASE_BOUND = 90  # seconds a case may take; ctest gives it 120
# The lobby's room list button, the room window's 大厅 button and the lobby's close button
# (tools/gen_skin.py).
ROOM_LIST_BUTTON = 1002
ROOM_TO_LOBBY = 1014
LOBBY_CLOSE = 1010


def listed_tests(*selection):
    """(name, command, working folder, environment) of each test ctest lists in the build tree."""
    p = subprocess.run(["ctest", "--show-only=json-v1"] + list(selection), cwd=BUILD, capture_output=True,
                       text=True, timeout=240)
    assert p.returncode == 0, "ctest could not list the tests:\n" + p.stderr
    tests = []
    for test in json.loads(p.stdout)["tests"]:
        properties = {entry["name"]: entry["value"] for entry in test.get("properties", [])}
        tests.append((test["name"], test.get("command") or [], properties.get("WORKING_DIRECTORY", BUILD),
                      properties.get("ENVIRONMENT", [])))
    return tests


def run_folder_paths():
    """The run folder, or a path in it, wherever it stands in a word (not a longer name that
    starts like it, such as the second client's folder)."""
    return re.compile(re.escape(RUN) + r"(?=/|$|[:;\s\"'])")


class Layout(unittest.TestCase):
    def test_no_test_names_the_run_folder(self):
        paths = run_folder_paths()
        tests = listed_tests()
        self.assertGreater(len(tests), 100, "ctest listed too few tests")
        named = []
        for name, command, folder, environment in tests:
            if SCRIPT in command:
                continue  # this script's own session copies the run folder
            words = [word for word in command + [folder] + environment if paths.search(word)]
            if words:
                named.append("%s: %s" % (name, words[0]))
        self.assertFalse(named, "%d tests run from, or are given, the run folder %s; the first:\n%s" %
                         (len(named), RUN, "\n".join(named[:20])))


def is_program(path):
    if not os.path.isfile(path) or os.path.islink(path) or not os.access(path, os.X_OK):
        return False
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def add_programs(source, target):
    """Every program of `source` that `target` lacks, hard-linked (else copied) into it."""
    for name in sorted(os.listdir(source)):
        there = os.path.join(target, name)
        if is_program(os.path.join(source, name)) and not os.path.lexists(there):
            try:
                os.link(os.path.join(source, name), there)
            except OSError:
                shutil.copy2(os.path.join(source, name), there)


def files_of(folder):
    """{path below the folder: (size, modification time)} of every file in it."""
    out = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            stat = os.lstat(path)
            out[os.path.relpath(path, folder)] = (stat.st_size, stat.st_mtime_ns)
    return out


def run_case(command, folder, environment):
    """(exit status or None when it did not end within CASE_BOUND, output) of one case, run as
    ctest runs it: its command from its working folder with its environment over ours."""
    env = dict(os.environ)
    for entry in environment:
        key, _, value = entry.partition("=")
        env[key] = value
    p = subprocess.Popen(command, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         start_new_session=True)
    try:
        out, _ = p.communicate(timeout=CASE_BOUND)
        return p.returncode, out.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, _ = p.communicate()
        return None, out.decode("utf-8", "replace")


class UsedRunFolder(unittest.TestCase):
    def setUp(self):
        self.procs = Processes()
        self.community = Community(RUN, self.procs, "run-then-test")
        self.member = None

    def tearDown(self):
        self.procs.stop_all()
        left = self.procs.still_running()
        if self.member:
            self.member.close()
        self.community.close()
        self.assertEqual(left, [], "still running")

    def use(self, member):
        """A member's session as the README's first command runs it: logged in, room 4001
        entered, the program ended from the lobby."""
        member.start()
        member.login((40, 40))
        href = self.community.lobby_links()["room-4001"]
        lobby = member.wait_skin(LOBBY)
        if not member.find_link(href, lobby, bound=10):
            member.click_control(lobby, ROOM_LIST_BUTTON)
        member.click_link(href, lobby)
        self.assertTrue(member.wait_skin(ROOM, 60), "no room window:\n" + member.output())
        self.assertTrue(wait_for(lambda: os.path.exists(os.path.join(member.folder, "webnavigate.xml")), 60),
                        "the navigation was not downloaded:\n" + member.output())
        # 大厅 shows the lobby; its close button takes the member out of the room, then, pressed
        # again, ends the program.
        member.click_control(member.wait_skin(ROOM), ROOM_TO_LOBBY)
        member.click_control(member.wait_skin(LOBBY), LOBBY_CLOSE)
        self.assertTrue(member.gone_skin(ROOM), "the room window stays")
        member.click_control(member.wait_skin(LOBBY), LOBBY_CLOSE)
        try:
            self.assertEqual(member.process.wait(60), 0, member.output())
        except subprocess.TimeoutExpired:
            self.fail("the client still runs after its lobby was closed:\n" + member.output())

    def test_the_navigation_cases_pass_after_a_session_used_the_run_folder(self):
        self.community.start()
        self.member = Client(self.community, "member", "demo", "demo123")
        used = self.member.folder
        add_programs(RUN, used)
        self.use(self.member)
        for name in ("webnavigate.xml", "user.dat", "usersetting.ini", "omlocal.db"):
            self.assertTrue(os.path.isfile(os.path.join(used, name)), "the session left no " + name)
        os.makedirs(os.path.join(used, "LocalSave"), exist_ok=True)
        stamp = time.strftime("%Y-%m-%d-%H-%M-%S")
        for name in ("LocalSave/10003-4001-%s.jpg" % stamp, "room4001_000.avi", "crashreports.log"):
            with open(os.path.join(used, name), "wb") as f:
                f.write(b"left by an earlier session\n")
        before = files_of(used)

        paths = run_folder_paths()

        def moved(text):
            return paths.sub(lambda m: used, text)
        cases = listed_tests("-R", NAVIGATION_CASES)
        self.assertEqual(len(cases), 2, "ctest does not list the two navigation cases: %r" % cases)
        for name, command, folder, environment in cases:
            with self.subTest(name):
                status, out = run_case([moved(w) for w in command], moved(folder), [moved(e) for e in environment])
                self.assertIsNotNone(status, "did not end within %d s:\n%s" % (CASE_BOUND, out[-4000:]))
                self.assertEqual(status, 0, out[-4000:])
        self.assertEqual(files_of(used), before, "the cases changed the used run folder")


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    if sys.argv[3] != "Layout":
        status = run_under_xvfb(sys.argv, tools=("xvfb-run", "xdotool"))
        if status is not None:
            sys.exit(status)
        driver.end_on_sigterm()
    BUILD = os.path.abspath(sys.argv.pop(1))
    RUN = os.path.abspath(sys.argv.pop(1))
    unittest.main()
