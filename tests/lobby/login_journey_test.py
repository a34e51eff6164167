#!/usr/bin/env python3
"""The run command with the real client under an X server (run by xvfb-run, with trayer as the
tray host), as a new user meets it: tools/run.sh --no-build in a private tree of its own (the
built programs and data of the run folder copied or linked in, free ports), driven with xdotool
as the member's keyboard and mouse and watched with xdotool and the servers' logs.

  login_journey_test.py RUN_FOLDER

Three runs of one tree: the first shows the age notice (confirmed with Enter), then the login
window; Enter logs in as the saved demo account (the fake server checks the check code), the
resource check shows and the main frame appears, its lobby asking the web fixture for the room
list with the member's credentials and for the navigation page with the member's line; the client
is ended by SIGTERM. The second start
shows no age notice (it was shown once) and the login window's close button (1063) is clicked;
the third closes the login window as a window manager does. Each time every pid the script
started (and the client) is gone.
With ORMA_SCREENSHOT_DIR set, each window met is saved there as a PNG.
"""
import ctypes
import ctypes.util
import hashlib
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "..", ".."))
RUN = None

# Skin sizes of the windows met (tools/gen_skin.py): the age notice, the login window and the
# resource check.
NOTICE_SIZE = (360, 240)
LOGIN_SIZE = (360, 300)
CHECK_SIZE = (360, 220)
FRAME_TITLE = "视频社区--演示用户"  # the main frame's title: the community, then the member
TITLE_SLOT = 1  # the close button's title-band slot, counted from the right
SCREENSHOTS = os.environ.get("ORMA_SCREENSHOT_DIR")


def free_port(kind=socket.SOCK_STREAM):
    with socket.socket(socket.AF_INET, kind) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def wait_for(what, bound, step=0.1):
    """The first true value of what() within `bound` seconds, else None. The journey goes through
    other processes and the X server, so its steps are looked for rather than timed."""
    end = time.monotonic() + bound
    while True:
        value = what()
        if value:
            return value
        if time.monotonic() >= end:
            return None
        time.sleep(step)


def xdotool(*args):
    p = subprocess.run(["xdotool"] + [str(a) for a in args], capture_output=True, text=True)
    return p.stdout.strip() if p.returncode == 0 else ""


def window_geometry(window):
    """(x, y, width, height) of a top-level window, None when it is gone."""
    values = {}
    for line in xdotool("getwindowgeometry", "--shell", window).splitlines():
        key, _, value = line.partition("=")
        values[key] = int(value) if value.lstrip("-").isdigit() else value
    if not {"X", "Y", "WIDTH", "HEIGHT"} <= values.keys():
        return None
    return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]


def shown_windows(pid):
    """The client's mapped top-level windows: {window id: (name, geometry)}."""
    out = {}
    for window in xdotool("search", "--onlyvisible", "--pid", pid, "").split():
        geometry = window_geometry(window)
        if geometry:
            out[window] = (xdotool("getwindowname", window), geometry)
    return out


def find_window(pid, name=None, size=None, bound=60):
    """The first mapped window of the client with that name or size."""
    def look():
        for window, (title, geometry) in shown_windows(pid).items():
            if (name is None or title == name) and (size is None or geometry[2:] == size):
                return window
        return None
    return wait_for(look, bound)


def window_of_size(size):
    """A top-level window of that size as the X server lists it (mapped or not), else None."""
    listing = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    for line in listing.splitlines():
        fields = line.split()
        if fields and fields[0].startswith("0x") and any(f.startswith("%dx%d+" % size) for f in fields):
            return fields[0]
    return None


def screenshot(window, name):
    if not SCREENSHOTS:
        return
    os.makedirs(SCREENSHOTS, exist_ok=True)
    # The window's pixels as the screen shows them (the shaped corners with the desktop behind).
    subprocess.run(["import", "-window", str(window), os.path.join(SCREENSHOTS, name + ".png")],
                   capture_output=True)


def press(window, key):
    """A real key press (XTest) on the window: focused first, as there is no window manager."""
    xdotool("windowactivate", window) or xdotool("windowfocus", "--sync", window)
    xdotool("windowfocus", "--sync", window)
    xdotool("key", "--clearmodifiers", key)


def click(x, y):
    xdotool("mousemove", "--sync", x, y)
    xdotool("click", 1)


def window_manager_close(window):
    """What a window manager sends when its close button is pressed: a WM_PROTOCOLS client
    message carrying WM_DELETE_WINDOW (there is no window manager under Xvfb to send it)."""
    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    assert display, "no X display"
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(window)
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    ok = x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)
    return ok != 0


def close_button_point(geometry):
    """The centre of the close button: title-band slot 1 sits 6 + 24 pixels from the right edge,
    20 x 18 at y 5."""
    x, y, w, _ = geometry
    left = w - 6 - TITLE_SLOT * 24
    return x + left + 10, y + 14


class Tree:
    """A private copy of the repository's run layout: its own run folder, ports and logs."""

    def __init__(self):
        base = os.path.dirname(os.path.abspath(RUN))
        self.dir = tempfile.TemporaryDirectory(prefix="orma-journey-", dir=base)
        self.top = self.dir.name
        os.symlink(os.path.join(TOP, "tools"), os.path.join(self.top, "tools"))
        os.symlink(os.path.join(TOP, "tests"), os.path.join(self.top, "tests"))
        self.run = os.path.join(self.top, "build", "run")
        os.makedirs(self.run)
        # The client finds its data beside its own executable: a copy (or hard link), never a
        # symbolic link. What it or the script writes is copied; what is only read is linked.
        try:
            os.link(os.path.join(RUN, "orma"), os.path.join(self.run, "orma"))
        except OSError:
            shutil.copy2(os.path.join(RUN, "orma"), os.path.join(self.run, "orma"))
        for name in ("orma_fake_server", "orma_media_relay", "Skins", "icons", "dmprpt.exe"):
            if os.path.exists(os.path.join(RUN, name)):
                os.symlink(os.path.join(RUN, name), os.path.join(self.run, name))
        for name in ("skins", "resource"):
            shutil.copytree(os.path.join(RUN, name), os.path.join(self.run, name), symlinks=True)
        self.ports = {"ORMA_LOGIN_PORT": free_port(), "ORMA_ROOM_PORT": free_port(),
                      "ORMA_MEDIA_PORT": free_port(socket.SOCK_DGRAM),
                      "ORMA_AUDIO_PORT": free_port(socket.SOCK_DGRAM), "ORMA_WEB_PORT": free_port()}
        self.logs = os.path.join(self.run, "community")

    def start(self):
        env = dict(os.environ)
        env.update({k: str(v) for k, v in self.ports.items()})
        env.pop("QT_QPA_PLATFORM", None)  # the real display
        self.out = open(os.path.join(self.top, "run.out"), "w+")
        return subprocess.Popen(["bash", os.path.join(self.top, "tools", "run.sh"), "--no-build"], env=env,
                                stdout=self.out, stderr=subprocess.STDOUT, text=True, start_new_session=True)

    def output(self):
        self.out.flush()
        with open(self.out.name) as f:
            return f.read()

    def log(self, name):
        try:
            with open(os.path.join(self.logs, name), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def started(self):
        pids = {}
        for line in self.output().splitlines():
            if line.startswith("started "):
                pids[line.split()[1]] = int(line.rsplit("pid ", 1)[1].rstrip(")"))
        return pids

    def close(self):
        if getattr(self, "out", None):
            self.out.close()
        self.dir.cleanup()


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
        self.tree = Tree()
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
        screenshot(notice, "age_notice")
        press(notice, "Return")

        # The login window; Enter logs in as the remembered demo account.
        login = self.login_window(client)
        self.assertIsNone(find_window(client, name="适龄提示", bound=0))
        screenshot(login, "login")
        press(login, "Return")
        # The check window (its page "coming.htm"): with the digest matching it ends within a few
        # of its 100 ms periods, so the server's window list is read by one quick program at a
        # short step.
        check = wait_for(lambda: window_of_size(CHECK_SIZE), 30, step=0.005)
        self.assertIsNotNone(check, "no check window: %r\n%s" % (shown_windows(client),
                                                                  self.tree.log("fake_server_frames.log")))
        screenshot(check, "check")
        self.assertTrue(wait_for(lambda: "checkcode=ok" in self.tree.log("fake_server_frames.log"), 30),
                        self.tree.log("fake_server_frames.log"))
        # Then the main frame, titled with the member, once the login window has gone.
        frame = wait_for(lambda: [w for w, (title, g) in shown_windows(client).items()
                                  if title.startswith(FRAME_TITLE) and g[2] > LOGIN_SIZE[0] and g[3] > LOGIN_SIZE[1]],
                         60)
        self.assertTrue(frame, "no main frame: %r" % shown_windows(client))
        self.assertIsNone(find_window(client, size=LOGIN_SIZE, bound=0))
        screenshot(frame[0], "main_frame")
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
        screenshot(reg, "registration")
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
        screenshot(check, "check_stalled")
        os.kill(client, signal.SIGTERM)
        self.assertIn(self.ended(), (143, 0), self.tree.output())
        self.assert_all_stopped(pids)


if __name__ == "__main__":
    RUN = os.path.abspath(sys.argv.pop(1))
    unittest.main()
