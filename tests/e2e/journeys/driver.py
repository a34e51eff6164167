#!/usr/bin/env python3
"""The journeys' driver: what every journey script imports (Python 3, standard library only).

The real client runs as a member meets it: under an X server (xvfb-run, with trayer as the tray
host, and for one group openbox as the window manager), moved by real X input (xdotool) at the
screen positions the client itself reports through its inspection channel, and watched through
the servers', the web fixture's, the relays' and the recording browser's logs, the member's
files and screenshots. Nothing here shares code with the client; the fixtures' own helpers (the
community file, the link encoder, the saved-accounts codec) are used as the fixtures' tests use
them.

  - The private tree: a run folder of its own per journey group (`Tree` for the run command,
    `Community` + `Client` for the groups that start the programs themselves), free ports, logs.
  - Waiting: `wait_for` looks for a step rather than timing it.
  - Acting: `press`, `click`, `type_text`, `window_manager_close`.
  - Looking: `find_window` (xdotool), `Inspect` (the channel: tree, link, chat, shot),
    `screenshot`, `LogReader` (remembers its offset), `frame_lines` (the fake server's frames
    decoded), `read_ini` (an independent reader of the client's UTF-16LE ini files).
  - Under a window manager: `start_openbox`, `alt_drag`, and the X server's word on a window
    (`x_rect`, `client_windows`, `stacking`, `window_state`).
  - Ending: every process the driver starts is ended by the driver, by its pid.
"""
import ctypes
import ctypes.util
import html
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
FIXTURES = os.path.join(TOP, "tests", "fixtures")
SCREENSHOTS = os.environ.get("ORMA_SCREENSHOT_DIR")
# The folder (of the build tree) where each group leaves the skin window ids it saw shown.
SEEN_SKINS = os.environ.get("ORMA_JOURNEY_SKINS")
# The running group's name ("j1", "j2_j3", ...), under which its seen skin windows are kept.
GROUP = None

# What the journeys need besides the built programs: each one missing fails the group by name.
TOOLS = ("xvfb-run", "xdotool", "trayer", "ffprobe", "ffmpeg")
SCREEN = "1600x1000x24"
UNDER_XVFB = "ORMA_JOURNEY_UNDER_XVFB"


# ---- the X server ------------------------------------------------------------------------------

def missing_tools(tools=TOOLS):
    return [t for t in tools if shutil.which(t) is None]


def run_under_xvfb(argv, tools=TOOLS):
    """Runs this script again under its own X server (xvfb-run, one screen of SCREEN) and returns
    its exit status; None when it already runs under it. A missing tool (of `tools`) ends the
    group at once, with a line naming it."""
    if os.environ.get(UNDER_XVFB) == "1":
        return None
    missing = missing_tools(tools)
    if missing:
        for tool in missing:
            print("missing tool: %s (the journeys need it; tools/install-deps.sh installs it)" % tool,
                  file=sys.stderr)
        return 1
    env = dict(os.environ)
    env[UNDER_XVFB] = "1"
    env.pop("QT_QPA_PLATFORM", None)  # the real display
    p = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 " + SCREEN, sys.executable] + argv, env=env,
                         start_new_session=True)

    def end(signum, frame):
        # The group, its X server and what it started end together.
        os.killpg(p.pid, signal.SIGTERM)
    signal.signal(signal.SIGTERM, end)
    try:
        return p.wait()
    except BaseException:
        os.killpg(p.pid, signal.SIGTERM)
        p.wait()
        raise


# ---- waiting -----------------------------------------------------------------------------------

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


# ---- X input and top-level windows (xdotool) ---------------------------------------------------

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


def press(window, key):
    """A real key press (XTest) on the window: focused first, as there is no window manager."""
    xdotool("windowactivate", window) or xdotool("windowfocus", "--sync", window)
    xdotool("windowfocus", "--sync", window)
    xdotool("key", "--clearmodifiers", key)


def key(name):
    """A real key press on whatever window has the focus."""
    xdotool("key", "--clearmodifiers", name)


def type_text(text):
    """Real key presses for each character of `text`, into the focused window."""
    xdotool("type", "--delay", 30, "--clearmodifiers", text)


def pointer():
    """(x, y) of the pointer on the screen, or None."""
    found = dict(line.split("=", 1) for line in xdotool("getmouselocation", "--shell").splitlines() if "=" in line)
    try:
        return int(found["X"]), int(found["Y"])
    except (KeyError, ValueError):
        return None


def move_pointer(x, y):
    """Moves the pointer to (x, y) and waits until it is there. xdotool's synchronous move waits
    for the pointer to move: to where it already is, that wait runs out only after many seconds,
    so a move to the same spot is left out."""
    if pointer() != (int(x), int(y)):
        xdotool("mousemove", "--sync", x, y)


def click(x, y, button=1):
    move_pointer(x, y)
    xdotool("click", button)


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


# ---- under a window manager ---------------------------------------------------------------------
#
# The group that runs under openbox (wm_openbox_room.py): the window manager, and what the X
# server says of a top-level window (where it is, its state, the stacking order), to set beside
# what the client's channel says.

WM_TOOLS = TOOLS + ("openbox", "xfwm4", "dbus-daemon", "wmctrl", "xprop", "xwininfo")


def xprop_root(name):
    return subprocess.run(["xprop", "-root", name], capture_output=True, text=True).stdout


def window_manager_running():
    """Whether a window manager that follows the desktop conventions manages the screen (it names
    its own window on the root's _NET_SUPPORTING_WM_CHECK)."""
    return re.search(r"window id # 0x[0-9a-f]+", xprop_root("_NET_SUPPORTING_WM_CHECK")) is not None


def start_openbox(procs, config):
    """openbox over the X server with the configuration file `config`, once it manages the
    screen."""
    p = procs.start("openbox", ["openbox", "--config-file", config, "--sm-disable"], stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
    assert wait_for(lambda: not alive(p.pid) or window_manager_running(), 20) and alive(p.pid), \
        "openbox did not take the screen"
    return p


def window_manager_name():
    """The name the running window manager gives itself ("Openbox", "Xfwm4"), else None."""
    out = subprocess.run(["wmctrl", "-m"], capture_output=True, text=True).stdout
    m = re.search(r"^Name: (.+)$", out, re.M)
    return m.group(1).strip() if m else None


def start_xfwm4(procs, config, folder):
    """xfwm4 over the X server in place of the window manager that manages it (--replace), with
    the settings channel `config` (tests/fixtures/window_managers/xfwm4.xml): xfwm4 reads its
    settings from xfconf's daemon, which a session bus of the group's own starts with a
    configuration folder under `folder`. Both end by their pids with the group."""
    channels = os.path.join(folder, "xfce4", "xfconf", "xfce-perchannel-xml")
    os.makedirs(channels, exist_ok=True)
    shutil.copy(config, os.path.join(channels, "xfwm4.xml"))
    env = dict(os.environ, XDG_CONFIG_HOME=folder, NO_AT_BRIDGE="1")
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    bus = procs.start("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
    p = procs.start("xfwm4", ["xfwm4", "--replace", "--compositor=off", "--sm-client-disable"], env=env,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    assert wait_for(lambda: not alive(p.pid) or window_manager_name() == "Xfwm4", 20) and alive(p.pid), \
        "xfwm4 did not take the screen"
    return p


def x_rect(window):
    """[left, top, right, bottom] of a window on the screen as the X server has it, None when it
    is gone."""
    geometry = window_geometry(window)
    if not geometry:
        return None
    x, y, w, h = geometry
    return [x, y, x + w, y + h]


def client_windows(pid):
    """The process's own mapped top-level windows, {window id: (x, y, width, height)}: those that
    carry its pid themselves (a window manager's frame around one does not)."""
    out = {}
    for window in xdotool("search", "--onlyvisible", "--pid", pid, "").split():
        owner = subprocess.run(["xprop", "-id", window, "_NET_WM_PID"], capture_output=True, text=True).stdout
        if re.search(r"= %d$" % int(pid), owner.strip()):
            geometry = window_geometry(window)
            if geometry:
                out[window] = geometry
    return out


def client_window_of_size(pid, size, bound=10):
    """The first of the process's own mapped windows of that size (width, height), else None."""
    return wait_for(lambda: next((w for w, g in client_windows(pid).items() if g[2:] == tuple(size)), None), bound)


def stacking():
    """The managed top-level windows from the bottom to the top (_NET_CLIENT_LIST_STACKING)."""
    return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", xprop_root("_NET_CLIENT_LIST_STACKING"))]


def window_state(window):
    """The window's state as the window manager sets it (ICCCM's WM_STATE): "Normal", "Iconic"
    or "Withdrawn"; None when it has none."""
    out = subprocess.run(["xprop", "-id", str(window), "WM_STATE"], capture_output=True, text=True).stdout
    m = re.search(r"window state: (\w+)", out)
    return m.group(1) if m else None


def net_wm_state(window):
    """The window's _NET_WM_STATE atoms (maximised, hidden, ...), as a set of names."""
    out = subprocess.run(["xprop", "-id", str(window), "_NET_WM_STATE"], capture_output=True, text=True).stdout
    return set(re.findall(r"_NET_WM_STATE_\w+", out))


def alt_drag(start, end, button=1):
    """A drag with Alt held, as a member moves (left button) or resizes (right button) a window
    through the window manager: press at `start`, move there in steps, release at `end`."""
    move_pointer(*start)
    xdotool("keydown", "alt")
    xdotool("mousedown", button)
    for step in (1, 2, 3, 4):
        move_pointer(start[0] + (end[0] - start[0]) * step // 4, start[1] + (end[1] - start[1]) * step // 4)
    xdotool("mouseup", button)
    xdotool("keyup", "alt")


# ---- the inspection channel --------------------------------------------------------------------

class ChannelError(Exception):
    pass


class Inspect:
    """The client's inspection channel: a Unix socket, one request line, one JSON answer line."""

    def __init__(self, path):
        self.path = path
        self.sock = None
        self.pending = b""

    def _connect(self):
        if self.sock is None:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.settimeout(60)
            try:
                s.connect(self.path)
            except OSError:
                s.close()
                raise
            self.sock, self.pending = s, b""
        return self.sock

    def close(self):
        if self.sock is not None:
            self.sock.close()
            self.sock = None

    def ready(self):
        """Whether the client answers on its channel."""
        try:
            return self.ask("tree").get("ok") is True
        except (OSError, ChannelError, ValueError):
            self.close()
            return False

    def ask(self, line):
        """The answer object to one request line; a lost connection is made again once."""
        for attempt in (0, 1):
            try:
                s = self._connect()
                s.sendall(line.encode("utf-8") + b"\n")
                while b"\n" not in self.pending:
                    chunk = s.recv(1 << 16)
                    if not chunk:
                        raise ConnectionError("the channel closed")
                    self.pending += chunk
                answer, self.pending = self.pending.split(b"\n", 1)
                return json.loads(answer.decode("utf-8"))
            except (ConnectionError, BrokenPipeError, FileNotFoundError):
                self.close()
                if attempt:
                    raise
        raise ChannelError("unreachable")

    def ok(self, line):
        answer = self.ask(line)
        if answer.get("ok") is not True:
            raise ChannelError("%s: %s" % (line.split(" ", 1)[0], answer.get("error")))
        return answer

    def tree(self):
        return Windows(self.ok("tree")["windows"])

    def link(self, hwnd, href):
        """The screen rectangle of the first element of the browser pane's page with that href,
        None when there is none."""
        answer = self.ask("link %d %s" % (int(hwnd), href))
        return answer["rect"] if answer.get("ok") is True else None

    def chat(self, hwnd):
        return self.ok("chat %d" % int(hwnd))["text"]

    def shot(self, path):
        self.ok("shot %s" % path)


class Windows:
    """A snapshot of the client's window tree as the channel gives it."""

    def __init__(self, windows):
        self.all = windows
        self.by_hwnd = {w["hwnd"]: w for w in windows}

    def shown(self, w):
        """Whether the window and all its ancestors are visible."""
        while w is not None:
            if not w.get("visible"):
                return False
            w = self.by_hwnd.get(w.get("parent")) if w.get("parent") else None
        return True

    def usable(self, w):
        """Whether the window and all its ancestors are enabled (a modal run's owner is not)."""
        while w is not None:
            if not w.get("enabled"):
                return False
            w = self.by_hwnd.get(w.get("parent")) if w.get("parent") else None
        return True

    def skins_shown(self):
        return {w["skin"] for w in self.all if w.get("skin") and self.shown(w)}

    def by_skin(self, skin, shown=True):
        return [w for w in self.all if w.get("skin") == skin and (not shown or self.shown(w))]

    def one_skin(self, skin):
        found = self.by_skin(skin)
        return found[0] if found else None

    def descendants(self, hwnd):
        out, todo = [], [hwnd]
        while todo:
            h = todo.pop()
            for w in self.all:
                if w.get("parent") == h:
                    out.append(w)
                    todo.append(w["hwnd"])
        return out

    def control(self, parent_hwnd, control_id, shown=True):
        """The first window below `parent_hwnd` with that control id."""
        for w in self.descendants(parent_hwnd):
            if w.get("id") == control_id and (not shown or self.shown(w)):
                return w
        return None

    def texts(self, parent_hwnd):
        return [w.get("text", "") for w in self.descendants(parent_hwnd) if self.shown(w)]


def centre(rect):
    left, top, right, bottom = rect
    return (left + right) // 2, (top + bottom) // 2


def note_seen(channel):
    """Records the skin windows the client shows now under the running group's name."""
    if GROUP:
        record_seen(GROUP, channel.tree().skins_shown())


def screenshot(channel, name):
    """The whole X screen as ORMA_SCREENSHOT_DIR/<name>.png, taken by the client through its
    channel; nothing without ORMA_SCREENSHOT_DIR. The windows shown are noted as seen."""
    note_seen(channel)
    if not SCREENSHOTS:
        return None
    os.makedirs(SCREENSHOTS, exist_ok=True)
    path = os.path.join(SCREENSHOTS, name + ".png")
    channel.shot(path)
    with open(path, "rb") as f:
        assert f.read(8) == b"\x89PNG\r\n\x1a\n", "no PNG at " + path
    return path


def colours_in(png_path, rect):
    """The number of distinct colours in a rectangle (left, top, right, bottom) of a PNG picture,
    cut out and decoded by ffmpeg."""
    left, top, right, bottom = rect
    if right <= left or bottom <= top:
        return 0
    p = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", png_path, "-vf",
                        "crop=%d:%d:%d:%d" % (right - left, bottom - top, left, top), "-f", "rawvideo",
                        "-pix_fmt", "rgb24", "-"], capture_output=True)
    if p.returncode != 0:
        raise ValueError("ffmpeg could not read %s: %s" % (png_path, p.stderr.decode(errors="replace")))
    data = p.stdout
    return len({data[i:i + 3] for i in range(0, len(data) - 2, 3)})


def wait_painted(channel, hwnd, scratch, bound=30):
    """Whether the window shows more than one colour on the screen (a page painted into it)
    within `bound` seconds, looked at through the channel's tree and screen shots."""
    def look():
        window = channel.tree().by_hwnd.get(hwnd)
        if not window:
            return False
        channel.shot(scratch)
        return colours_in(scratch, window["rect"]) > 1
    return wait_for(look, bound, step=0.2)


def private_folder(prefix):
    """A folder of our own, closed to everyone else (mode 0700), for sockets and runtime files.
    Under the system's temporary folder: a socket's path must stay short."""
    path = tempfile.mkdtemp(prefix=prefix)
    os.chmod(path, 0o700)
    return path


# ---- logs --------------------------------------------------------------------------------------

class LogReader:
    """A log file read as it grows: each call takes up the lines written since the last one it
    consumed, so a step looks only at what happened after the step before."""

    def __init__(self, path):
        self.path = path
        self.offset = 0

    def skip(self):
        """Forgets what is there now: later reads start at the end."""
        try:
            self.offset = os.path.getsize(self.path)
        except OSError:
            self.offset = 0

    def new_lines(self):
        """The complete lines written since the offset; the offset moves past them."""
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except OSError:
            return []
        end = data.rfind(b"\n")
        if end < 0:
            return []
        self.offset += end + 1
        return data[:end].decode("utf-8", "replace").split("\n")

    def wait_line(self, match, bound=60):
        """The first new line for which match(line) is true, within `bound` seconds; the lines
        up to it are consumed, the ones after it stay for the next call."""
        found = []

        def look():
            try:
                with open(self.path, "rb") as f:
                    f.seek(self.offset)
                    data = f.read()
            except OSError:
                return False
            at = 0
            while True:
                nl = data.find(b"\n", at)
                if nl < 0:
                    return False
                line = data[at:nl].decode("utf-8", "replace")
                at = nl + 1
                if match(line):
                    self.offset += at
                    found.append(line)
                    return True
        return found[0] if wait_for(look, bound) else None

    def text(self):
        try:
            with open(self.path, errors="replace") as f:
                return f.read()
        except OSError:
            return ""


FRAME_LINE = re.compile(r"t=(\d+\.\d+) (\S+) (recv|send) type=0x([0-9a-f]{4}) len=(\d+) enc=([01]) hex=([0-9a-f]*)$")
NOTE_LINE = re.compile(r"t=(\d+\.\d+) (\S+) note (.*)$")


class Frame:
    """One message in the fake server's log: who ("room#2"), direction, type and its bytes."""

    def __init__(self, who, direction, kind, data):
        self.who, self.direction, self.type, self.data = who, direction, kind, data

    @property
    def body(self):
        return self.data[8:]

    def u32(self, offset):
        """A little-endian word of the body."""
        return struct.unpack_from("<I", self.body, offset)[0]


def parse_frame(line):
    """A frame line of the fake server's log as a Frame, None for any other line. The length in
    the line must be that of its bytes."""
    m = FRAME_LINE.match(line.strip())
    if not m:
        return None
    data = bytes.fromhex(m.group(7))
    if len(data) != int(m.group(5)):
        return None
    return Frame(m.group(2), m.group(3), int(m.group(4), 16), data)


def parse_note(line):
    """(who, text) of a note line of the fake server's log, else None."""
    m = NOTE_LINE.match(line.strip())
    return (m.group(2), m.group(3)) if m else None


def received(kind, test=lambda f: True):
    """A line matcher: a message of that type the server received, for which test(frame) holds."""
    def match(line):
        f = parse_frame(line)
        return f is not None and f.direction == "recv" and f.type == kind and test(f)
    return match


def noted(text):
    """A line matcher: a note of the server holding `text` as a whole word sequence."""
    def match(line):
        n = parse_note(line)
        return n is not None and (" " + n[1] + " ").find(" " + text + " ") >= 0
    return match


def noted_prefix(text):
    """A line matcher: a note of the server starting with `text`."""
    def match(line):
        n = parse_note(line)
        return n is not None and n[1].startswith(text)
    return match


def noted_like(pattern):
    """A line matcher: a note of the server matching the regular expression from its start."""
    regex = re.compile(pattern)

    def match(line):
        n = parse_note(line)
        return n is not None and regex.match(n[1]) is not None
    return match


def web_requests(path):
    """The web fixture's request log as a list of objects (one JSON object a line)."""
    out = []
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                try:
                    out.append(json.loads(line))
                except ValueError:
                    pass
    except OSError:
        pass
    return out


# ---- the member's files ------------------------------------------------------------------------

def read_ini(path):
    """An ini file as the client keeps it: UTF-16LE after the FF FE mark, CRLF lines, "[section]"
    and "key=value" lines. {section: {key: value}}, keys as written; the first of a repeated key
    wins, as a reader of such files finds it."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"\xff\xfe":
        raise ValueError("%s: no UTF-16LE mark" % path)
    if len(data) % 2:
        raise ValueError("%s: an odd number of bytes" % path)
    text = data[2:].decode("utf-16-le")
    sections, current = {}, None
    for raw in re.split(r"\r\n|\n|\r", text):
        line = raw.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("[") and line.endswith("]"):
            current = sections.setdefault(line[1:-1], {})
        elif "=" in line and current is not None:
            k, v = line.split("=", 1)
            current.setdefault(k.strip(), v.strip())
    return sections


def write_ini(path, sections):
    """Writes an ini file in the client's form (UTF-16LE with its mark, CRLF)."""
    lines = []
    for name, values in sections.items():
        lines.append("[%s]" % name)
        lines += ["%s=%s" % kv for kv in values.items()]
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + ("\r\n".join(lines) + "\r\n").encode("utf-16-le"))


# ---- every window, end to end ------------------------------------------------------------------

def start_group(group):
    """Names the running group; its file of seen skin windows starts empty, so what a group
    records is what this run of it saw."""
    global GROUP
    GROUP = group
    end_on_sigterm()
    path = seen_file(group)
    if path and os.path.exists(path):
        os.unlink(path)


def seen_file(group):
    return os.path.join(SEEN_SKINS, "skins_seen_%s.txt" % group) if SEEN_SKINS else None


def record_seen(group, ids):
    """Adds skin window ids to the group's file of the ones seen shown."""
    path = seen_file(group)
    if not path:
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    old = read_seen(path)
    with open(path, "w") as f:
        f.write("".join("%d\n" % i for i in sorted(old | set(ids))))


def read_seen(path):
    try:
        with open(path) as f:
            return {int(line) for line in f if line.strip().isdigit()}
    except OSError:
        return set()


def all_seen():
    """The ids every group has recorded."""
    out = set()
    if SEEN_SKINS and os.path.isdir(SEEN_SKINS):
        for name in os.listdir(SEEN_SKINS):
            if name.startswith("skins_seen_") and name.endswith(".txt"):
                out |= read_seen(os.path.join(SEEN_SKINS, name))
    return out


def skin_windows():
    """The program's skin windows as tools/gen_skin.py lays them out: {id: class name}. The
    skin viewer's gallery is a table of its own and stays out."""
    sys.path.insert(0, os.path.join(TOP, "tools"))
    try:
        import gen_skin
    finally:
        sys.path.pop(0)
    return {w["id"]: w["cls"] for w in gen_skin.WINDOWS}


def missing_windows(seen, windows=None):
    """The skin windows never seen shown: [(id, class name)] in id order."""
    windows = skin_windows() if windows is None else windows
    return sorted((i, c) for i, c in windows.items() if i not in seen)


# ---- processes ---------------------------------------------------------------------------------

RUNNING = []  # every Processes of this run, for the end a SIGTERM asks for


def end_on_sigterm():
    """A SIGTERM to the group (a person ending the run, a timeout) ends every process it started
    before the group itself ends."""
    def handler(signum, frame):
        for procs in reversed(RUNNING):
            procs.stop_all()
        os._exit(128 + signum)
    signal.signal(signal.SIGTERM, handler)


class Processes:
    """Every process the driver starts, ended by the driver by its pid: SIGTERM, then SIGKILL
    after a bound."""

    def __init__(self):
        self.started = []  # (name, Popen)
        RUNNING.append(self)

    def start(self, name, argv, **kw):
        kw.setdefault("start_new_session", True)
        p = subprocess.Popen(argv, **kw)
        self.started.append((name, p))
        return p

    def stop(self, p, bound=20):
        if p.poll() is None:
            try:
                p.send_signal(signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                p.wait(bound)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        return p.returncode

    def stop_all(self):
        for _, p in reversed(self.started):
            self.stop(p)
        for _, p in self.started:
            for stream in (p.stdin, p.stdout, p.stderr):
                if stream:
                    stream.close()

    def still_running(self):
        return [(name, p.pid) for name, p in self.started if alive(p.pid)]


# ---- the run command's tree (J1) ---------------------------------------------------------------

class Tree:
    """A private copy of the repository's run layout: its own run folder, ports and logs."""

    def __init__(self, run):
        self.source_run = run
        base = os.path.dirname(os.path.abspath(run))
        self.dir = tempfile.TemporaryDirectory(prefix="orma-journey-", dir=base)
        self.top = self.dir.name
        os.symlink(os.path.join(TOP, "tools"), os.path.join(self.top, "tools"))
        os.symlink(os.path.join(TOP, "tests"), os.path.join(self.top, "tests"))
        self.run = os.path.join(self.top, "build", "run")
        os.makedirs(self.run)
        link_run_folder(run, self.run, ("orma_fake_server", "orma_media_relay"))
        self.ports = {"ORMA_LOGIN_PORT": free_port(), "ORMA_ROOM_PORT": free_port(),
                      "ORMA_MEDIA_PORT": free_port(socket.SOCK_DGRAM),
                      "ORMA_AUDIO_PORT": free_port(socket.SOCK_DGRAM), "ORMA_WEB_PORT": free_port()}
        self.logs = os.path.join(self.run, "community")
        self.inspect_dir = private_folder("orma-inspect-")
        self.inspect = Inspect(os.path.join(self.inspect_dir, "client"))

    def start(self):
        env = dict(os.environ)
        env.update({k: str(v) for k, v in self.ports.items()})
        env.pop("QT_QPA_PLATFORM", None)  # the real display
        env["ORMA_INSPECT"] = self.inspect.path
        self.inspect.close()
        self.out = open(os.path.join(self.top, "run.out"), "w+")
        return subprocess.Popen(["bash", os.path.join(self.top, "tools", "run.sh"), "--no-build"], env=env,
                                stdout=self.out, stderr=subprocess.STDOUT, text=True, start_new_session=True)

    def channel(self):
        """The running client's channel, once it answers."""
        assert wait_for(self.inspect.ready, 60), "the client's channel never answered at " + self.inspect.path
        return self.inspect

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
        self.inspect.close()
        if getattr(self, "out", None):
            self.out.close()
        self.dir.cleanup()
        shutil.rmtree(self.inspect_dir, ignore_errors=True)


def link_run_folder(source, target, extra=()):
    """A run folder of its own beside the built one: the client's executable hard-linked (it
    finds its data beside its own path, so never a symbolic link) or copied, what it only reads
    linked, what it writes (its skin downloads, its pack) copied."""
    try:
        os.link(os.path.join(source, "orma"), os.path.join(target, "orma"))
    except OSError:
        shutil.copy2(os.path.join(source, "orma"), os.path.join(target, "orma"))
    for name in ("Skins", "icons", "dmprpt.exe") + tuple(extra):
        if os.path.exists(os.path.join(source, name)):
            os.symlink(os.path.join(source, name), os.path.join(target, name))
    for name in ("skins", "resource"):
        shutil.copytree(os.path.join(source, name), os.path.join(target, name), symlinks=True)


# ---- a gate on the room server's port -----------------------------------------------------------

class Gate:
    """A loopback relay in front of the room server that the room links point at: it passes
    every connection's bytes both ways, and while it is closed it takes new connections but
    holds them, so a journey sees what the client shows while its room connection waits (the
    wait window) before letting it through."""

    def __init__(self, target_port):
        import threading
        self.threading = threading
        self.target = target_port
        self.open = threading.Event()
        self.open.set()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.sockets = []
        self.lock = threading.Lock()
        self.stopping = False
        self.held = 0
        threading.Thread(target=self._accept, daemon=True).start()

    def close_gate(self):
        self.open.clear()

    def open_gate(self):
        self.open.set()

    def _keep(self, s):
        with self.lock:
            self.sockets.append(s)

    def _accept(self):
        while not self.stopping:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self._keep(client)
            self.threading.Thread(target=self._serve, args=(client,), daemon=True).start()

    def _serve(self, client):
        if not self.open.is_set():
            with self.lock:
                self.held += 1
            self.open.wait()
        try:
            server = socket.create_connection(("127.0.0.1", self.target), 10)
            server.settimeout(None)
        except OSError:
            client.close()
            return
        self._keep(server)
        self.threading.Thread(target=self._pump, args=(server, client), daemon=True).start()
        self._pump(client, server)

    @staticmethod
    def _pump(src, dst):
        try:
            while True:
                data = src.recv(1 << 16)
                if not data:
                    break
                dst.sendall(data)
        except OSError:
            pass
        for s, how in ((dst, socket.SHUT_WR), (src, socket.SHUT_RD)):
            try:
                s.shutdown(how)
            except OSError:
                pass

    def close(self):
        self.stopping = True
        self.open.set()
        self.listener.close()
        with self.lock:
            for s in self.sockets:
                try:
                    s.close()
                except OSError:
                    pass


# ---- the local community of J2 onwards ---------------------------------------------------------

def community_sections(path):
    sys.path.insert(0, os.path.join(FIXTURES, "fake_servers"))
    try:
        from community_file import read_sections
    finally:
        sys.path.pop(0)
    return read_sections(path)


def page_links(body):
    """{element id: raw href} of the links of a page's HTML, as the page's DOM holds them."""
    out = {}
    for m in re.finditer(r'<a id="([^"]*)" href="([^"]*)"', body):
        out[m.group(1)] = html.unescape(m.group(2))
    return out


class Community:
    """What the run command starts, in a private tree, with the fake server's control input kept
    open: the media and audio relays, the fake login and room server, the community web fixture,
    over one community file with free ports, and a resource pack pointing at it per client."""

    def __init__(self, run, procs, name="journey"):
        self.source_run = run
        self.procs = procs
        self.dir = tempfile.TemporaryDirectory(prefix="orma-%s-" % name, dir=os.path.dirname(os.path.abspath(run)))
        self.top = self.dir.name
        self.logs = os.path.join(self.top, "community")
        os.makedirs(self.logs)
        self.host = "127.0.0.1"
        self.ports = {"login": free_port(), "room": free_port(), "media": free_port(socket.SOCK_DGRAM),
                      "audio": free_port(socket.SOCK_DGRAM), "web": free_port()}
        self.file = os.path.join(self.top, "fake_community.conf")
        # The room links point at the gate; the room server listens behind it.
        self.gate = Gate(self.ports["room"])
        subprocess.run([sys.executable, os.path.join(FIXTURES, "fake_servers", "community_file.py"), "for-run",
                        os.path.join(FIXTURES, "fake_servers", "community.conf"), self.file, self.host,
                        str(self.ports["login"]), str(self.gate.port), str(self.ports["media"]),
                        str(self.ports["audio"]), str(self.ports["web"])], check=True)
        self.sections = community_sections(self.file)
        self.server = None
        self.frames = LogReader(os.path.join(self.logs, "fake_server_frames.log"))
        self.web_log = os.path.join(self.logs, "web_requests.log")

    def log_path(self, name):
        return os.path.join(self.logs, name)

    def _start(self, name, ready, argv, stdin=subprocess.DEVNULL):
        out = open(self.log_path(name + ".log"), "w")
        p = self.procs.start(name, argv, stdin=stdin, stdout=out, stderr=subprocess.STDOUT, cwd=TOP)
        out.close()
        started = wait_for(lambda: not alive(p.pid) or re.search(ready, self._read(name + ".log"), re.M), 20)
        assert started and alive(p.pid), "%s did not start:\n%s" % (name, self._read(name + ".log"))
        return p

    def _read(self, name):
        try:
            with open(self.log_path(name), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def start(self):
        relay = os.path.join(self.source_run, "orma_media_relay")
        self._start("media_relay", r"^PORT ", [relay, "--bind", self.host, "--port", str(self.ports["media"]),
                                               "--log", self.log_path("media_relay_events.log")])
        self._start("audio_relay", r"^PORT ", [relay, "--bind", self.host, "--port", str(self.ports["audio"]),
                                               "--log", self.log_path("audio_relay_events.log")])
        # Its control input stays open: a journey pushes events through it.
        self.server = self._start(
            "fake_server", r"^ready",
            [os.path.join(self.source_run, "orma_fake_server"), "--config", self.file, "--host", self.host,
             "--login-port", str(self.ports["login"]), "--room-port", str(self.ports["room"]), "--log",
             self.log_path("fake_server_frames.log")], stdin=subprocess.PIPE)
        self._start("community_web", r"^ready",
                    [sys.executable, os.path.join(FIXTURES, "community_web", "community_web.py"), "--community",
                     self.file, "--port", str(self.ports["web"]), "--log", self.web_log])

    def control(self, line):
        """One control command to the fake server (server.h); true when it answered "ok"."""
        log = LogReader(self.log_path("fake_server.log"))
        log.skip()
        self.server.stdin.write((line + "\n").encode("utf-8"))
        self.server.stdin.flush()
        answer = log.wait_line(lambda l: l in ("ok", "fail"), 20)
        return answer == "ok"

    def origin(self):
        return "http://%s:%d" % (self.host, self.ports["web"])

    def lobby_links(self):
        """{element id: href} of the room list's and the navigation page's links, as the web
        fixture makes them for this community."""
        sys.path.insert(0, os.path.join(FIXTURES, "community_web"))
        try:
            import community_web
        finally:
            sys.path.pop(0)
        web = self.sections.get("web", {})
        routes = community_web.lobby_routes(self.sections, web, self.origin())
        out = {}
        for path in (web.get("lobby_home", "/lobby/home.php"), web.get("lobby_nav", "/lobby/navigate.php")):
            out.update(page_links(routes[path]["body"]))
        return out

    def requests(self):
        return web_requests(self.web_log)

    def close(self):
        self.gate.close()
        self.dir.cleanup()


# Skin window ids and control ids the clients' windows carry (tools/gen_skin.py).
MAIN_FRAME = 1000
LOBBY = 1001
ROOM = 1012
LOGIN = 1077
LOGIN_BUTTON = 1078


class Client:
    """One member's real client in a run folder of its own: the executable hard-linked, data
    linked, its own pack (pointing at the community), settings, saved account, local database and
    local saves; a recording xdg-open first on its PATH, a stub fireworks player that writes its
    argument vector, the synthetic camera, and its inspection channel in a private folder."""

    def __init__(self, community, name, account, password):
        self.community = community
        self.name = name
        self.account = account
        self.folder = os.path.join(community.top, "run-" + name)
        os.makedirs(self.folder)
        link_run_folder(community.source_run, self.folder)
        subprocess.run([sys.executable, os.path.join(TOP, "tools", "gen_respack.py"), "--out", self.folder,
                        "--community", community.file], check=True, stdout=subprocess.DEVNULL)
        subprocess.run([sys.executable, os.path.join(FIXTURES, "userdat", "userdat.py"), "demo",
                        os.path.join(self.folder, "user.dat"), account, password], check=True,
                       stdout=subprocess.DEVNULL)
        # The age notice was shown once already: start-up goes straight to the login window.
        write_ini(os.path.join(self.folder, "usersetting.ini"), {"ROOMFONT": {"NoRemind": "1"}})
        self.private = private_folder("orma-%s-" % name)
        self.stubs = os.path.join(self.private, "bin")
        os.makedirs(self.stubs)
        self.browser_log = os.path.join(self.private, "browser.log")
        self.fireworks_log = os.path.join(self.private, "fireworks.log")
        for stub in ("xdg-open", "xdg-email", "gio", "x-www-browser", "sensible-browser", "gnome-open", "kde-open"):
            write_script(os.path.join(self.stubs, stub),
                         "#!/bin/sh\necho \"%s $*\" >> '%s'\n" % (stub, self.browser_log))
        # One argument a line, then an empty line: the vector as the player received it.
        self.fireworks = os.path.join(self.stubs, "fireworks-player")
        write_script(self.fireworks, "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%%s\\n' \"$a\"; done >> '%s'\n"
                     "echo >> '%s'\n" % (self.fireworks_log, self.fireworks_log))
        self.runtime = os.path.join(self.private, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.inspect_dir = os.path.join(self.private, "inspect")
        os.makedirs(self.inspect_dir, mode=0o700)
        self.inspect = Inspect(os.path.join(self.inspect_dir, "channel"))
        self.process = None
        self.out = None
        # Further environment of the client (a group's own sound devices, say); empty by default.
        self.env = {}
        self.started_env = None

    def start(self):
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        env.update({"ORMA_CAMERA": "synthetic", "ORMA_FIREWORKS_PLAYER": self.fireworks,
                    "ORMA_INSPECT": self.inspect.path, "XDG_RUNTIME_DIR": self.runtime,
                    "PATH": self.stubs + ":" + env.get("PATH", "/usr/bin:/bin")})
        if os.getuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        env.update(self.env)
        # The environment the member started his client with, whole.
        self.started_env = env
        self.out = open(os.path.join(self.community.logs, "client_%s.log" % self.name), "w")
        self.process = self.community.procs.start("client " + self.name, [os.path.join(self.folder, "orma")],
                                                  cwd=self.folder, env=env, stdin=subprocess.DEVNULL,
                                                  stdout=self.out, stderr=subprocess.STDOUT)
        assert wait_for(lambda: not alive(self.process.pid) or self.inspect.ready(), 60), \
            "%s's channel never answered:\n%s" % (self.name, self.output())
        assert alive(self.process.pid), "%s ended at start:\n%s" % (self.name, self.output())
        return self

    @property
    def pid(self):
        return self.process.pid

    def output(self):
        if self.out:
            self.out.flush()
        try:
            with open(os.path.join(self.community.logs, "client_%s.log" % self.name), errors="replace") as f:
                return f.read()[-4000:]
        except OSError:
            return ""

    def tree(self):
        return self.inspect.tree()

    def wait_skin(self, skin, bound=60):
        """The first shown window with that skin window id, within `bound` seconds. A window found
        shown counts as seen by the running group."""
        found = wait_for(lambda: self.tree().one_skin(skin), bound)
        if found and GROUP:
            record_seen(GROUP, {skin})
        return found

    def gone_skin(self, skin, bound=30):
        return wait_for(lambda: self.tree().one_skin(skin) is None, bound)

    def click_control(self, parent, control_id, tree=None):
        """A real click at the middle of a shown control below `parent` (a window object)."""
        tree = tree or self.tree()
        w = tree.control(parent["hwnd"], control_id)
        assert w is not None, "%s: no control %d below %s" % (self.name, control_id, parent.get("class"))
        click(*centre(w["rect"]))
        return w

    def find_link(self, href, within=None, bound=60):
        """(pane, rect) of the first shown window below `within` (or anywhere) whose page has an
        element with that href, looked for until the page has it."""
        def look():
            tree = self.tree()
            candidates = tree.descendants(within["hwnd"]) if within else tree.all
            for w in candidates:
                # A pane under a window a modal run has disabled takes no click yet.
                if not tree.shown(w) or not tree.usable(w):
                    continue
                rect = self.inspect.link(w["hwnd"], href)
                if rect and rect[2] > rect[0] and rect[3] > rect[1]:
                    return w, rect
            return None
        return wait_for(look, bound, step=0.25)

    def click_link(self, href, within=None):
        found = self.find_link(href, within)
        if not found:
            screenshot(self.inspect, "failed_link_%s" % self.name)
            tree = self.tree()
            answers = [(w["hwnd"], w["class"], self.inspect.ask("link %d %s" % (w["hwnd"], href)))
                       for w in (tree.descendants(within["hwnd"]) if within else tree.all) if tree.shown(w)]
            raise AssertionError("%s: no link %s shown: %r" % (self.name, href[:60], answers))
        click(*centre(found[1]))
        return found

    def login(self, place):
        """Logs in with the saved account as a member does (the login window's 登录 button) and
        waits for the lobby; then puts the main frame at `place` (x, y) of the screen, so two
        members' frames lie side by side and a click reaches the one it is meant for."""
        login = self.wait_skin(LOGIN)
        assert login, "%s: no login window:\n%s" % (self.name, self.output())
        self.click_control(login, LOGIN_BUTTON)
        lobby = self.wait_skin(LOBBY, 90)
        assert lobby, "%s: no lobby:\n%s" % (self.name, self.output())
        self.move_frame(place)
        return self.wait_skin(LOBBY)

    def frame(self):
        return self.tree().one_skin(MAIN_FRAME)

    def move_frame(self, place):
        """Drags the main frame by its title band, as a member moves it, until its top left
        corner is at `place`."""
        frame = self.frame()
        assert frame, "%s: no main frame" % self.name
        left, top = frame["rect"][:2]
        grip = (left + 300, top + 12)
        move_pointer(*grip)
        xdotool("mousedown", 1)
        move_pointer(grip[0] + (place[0] - left) // 2, grip[1] + (place[1] - top) // 2)
        move_pointer(grip[0] + place[0] - left, grip[1] + place[1] - top)
        xdotool("mouseup", 1)
        moved = wait_for(lambda: (self.frame() or {}).get("rect", [None, None])[:2] == list(place), 20)
        assert moved, "%s: the frame did not move to %r: %r" % (self.name, place, self.frame())

    def app_name(self):
        """The community's name, as the frame's title starts and plain boxes are captioned."""
        frame = self.frame()
        return frame["text"].split("--", 1)[0] if frame else None

    def plain_box(self, bound=30):
        """The X window of a plain message box (captioned with the community's name) the client
        shows, within `bound` seconds; the channel's tree lists skinned windows only."""
        name = self.app_name()
        return find_window(self.pid, name=name, bound=bound) if name else None

    def dismiss_plain_box(self, bound=30):
        """Confirms a plain message box with Enter, as a member does; false when none shows."""
        box = self.plain_box(bound)
        if not box:
            return False
        press(box, "Return")
        return wait_for(lambda: find_window(self.pid, name=self.app_name(), bound=0) is None, 20) is not None

    def browser_calls(self):
        try:
            with open(self.browser_log) as f:
                return f.read().splitlines()
        except OSError:
            return []

    def close(self):
        self.inspect.close()
        if self.out:
            self.out.close()
        shutil.rmtree(self.private, ignore_errors=True)


def write_script(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


def start_tray(procs):
    """trayer as the tray host, so the clients' tray icons have a home. It sits at the top right
    of the screen, right of A's frame and above B's: there is no window manager to keep a panel
    above the windows, and B's frame (from (800, 260), 800 x 740) covers the bottom right corner,
    where a click meant for an icon would land in B's lobby instead."""
    return procs.start("trayer", ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def tray_icon(pid):
    """(window id, screen rectangle) of the process's icon in the tray, or None. Each client's icon
    is an X window of its own that trayer has taken into its panel; it carries the process id
    (_NET_WM_PID, which `xdotool search --pid` reads), so two clients' icons are told apart by
    their pids. Only an icon whose middle nothing covers counts: with the pointer there, the X
    server names the tray's panel as the window under the pointer (under a window manager, the
    frame it put around the panel)."""
    own = {int(w) for w in xdotool("search", "--pid", pid).split()}
    hosts = {int(w) for w in xdotool("search", "--class", "trayer").split()}
    for host in sorted(hosts):
        panel = {host} | set(ancestors(host))
        tree = subprocess.run(["xwininfo", "-id", str(host), "-tree"], capture_output=True, text=True).stdout
        for line in tree.splitlines():
            m = re.match(r"\s*(0x[0-9a-f]+) .*\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$", line)
            if not m or int(m.group(1), 16) not in own:
                continue
            width, height, left, top = (int(g) for g in m.groups()[1:])
            if width <= 1 or height <= 1 or left < 0 or top < 0:
                continue
            rect = (left, top, left + width, top + height)
            move_pointer(*centre(rect))
            under = re.search(r"window:(\d+)", xdotool("getmouselocation"))
            if under and int(under.group(1)) in panel:
                return int(m.group(1), 16), rect
    return None


def ancestors(window):
    """The windows that hold `window`, from its parent up to (not with) the root window."""
    out = []
    while True:
        info = subprocess.run(["xwininfo", "-id", str(window), "-children"], capture_output=True, text=True).stdout
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", info)
        root = re.search(r"Root window id: (0x[0-9a-f]+)", info)
        if not parent or not root or parent.group(1) == root.group(1):
            return out
        window = int(parent.group(1), 16)
        out.append(window)


class TwoMembersGroup(unittest.TestCase):
    """A group of journeys of members A and B. Its setUpClass starts `procs`, `community`, `a`
    and `b` (each None until started, and tearDownClass called when starting fails); the end of
    the group ends every process started, and fails when one still runs."""

    procs = community = a = b = None
    WAIT_BOUND = 60  # seconds `wait_skin` gives a window by default

    @classmethod
    def tearDownClass(cls):
        cls.procs.stop_all()
        left = cls.procs.still_running()
        for member in (cls.a, cls.b):
            if member:
                member.close()
        if cls.community:
            cls.community.close()
        assert not left, "still running: %r" % left

    def tearDown(self):
        # The screen as each journey left it: where it stopped when it failed.
        for member in (self.a, self.b):
            if member and member.process and member.process.poll() is None and member.inspect.ready():
                screenshot(member.inspect, "end_%s" % self.id().rsplit(".", 1)[-1])
                break

    def wait_skin(self, member, skin, what, bound=None):
        """The member's shown window of that skin id; else the step fails with a screenshot, the
        member's top-level windows (with their first controls) and his output."""
        w = member.wait_skin(skin, self.WAIT_BOUND if bound is None else bound)
        if w is None:
            screenshot(member.inspect, "failed_%s_%d" % (member.name, skin))
            tree = member.tree()
            tops = [(t["class"], t["skin"], t["text"], [(c["class"], c["id"], c["text"]) for c in
                                                         tree.descendants(t["hwnd"])][:8])
                    for t in tree.all if not t["parent"] and tree.shown(t)]
            self.fail("%s: no %s (skin %d); shown %r:\n%s" % (member.name, what, skin, tops, member.output()))
        return w


# ---- chat, microphones and gifts (J4-J6): menus, member lists, panes, pictures, X events ---------
#
# What the media journeys add; nothing above depends on it.

# The room window's panes by their control ids (tools/gen_skin.py lays the room out; the chat
# window's and the notice views' panes carry these ids).
PUBLIC_PANE, PRIVATE_PANE = 20000, 20001
SIEGE_VIEW, BANNER_VIEW, BROADCAST_VIEW = 20010, 20011, 20012
MENU_CLASS = "#32768"  # a popup menu's window


def pulse_server():
    """The address of the running PulseAudio daemon (`pactl info`), as PULSE_SERVER takes it, or
    None. A client whose XDG_RUNTIME_DIR is a folder of its own finds the daemon only by it."""
    p = subprocess.run(["pactl", "info"], capture_output=True, text=True)
    for line in p.stdout.splitlines():
        if line.startswith("Server String: "):
            value = line.split(": ", 1)[1].strip()
            return "unix:" + value if value.startswith("/") else value
    return None


def point_clients_at_sound_daemon():
    """The clients keep their runtime folders private, where no sound daemon's socket lies: the
    running daemon's address (tools/start-pulse.sh) goes to them in the environment, so their
    microphones and players find it."""
    server = pulse_server()
    assert server, "no PulseAudio daemon answers (tools/start-pulse.sh starts one)"
    os.environ["PULSE_SERVER"] = server


class OwnSink:
    """A null sink of one member's own on the running sound daemon, loaded as a module and
    unloaded by `close` (by the module's index, nothing else): his client plays into it and records
    its monitor (`env`), so a tone played into it reaches his microphone alone, and what his client
    plays can be listened to apart from the other member's. The daemon's own null sink and its
    default role stay as they are."""

    def __init__(self, name):
        self.clear_left_over()
        self.name = "orma_%s_%d" % (name, os.getpid())
        self.monitor = self.name + ".monitor"
        p = subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=" + self.name, "rate=22050",
                            "channels=2", "sink_properties=device.description=" + self.name],
                           capture_output=True, text=True)
        assert p.returncode == 0 and p.stdout.strip().isdigit(), \
            "the sound daemon loads no sink %s: %s" % (self.name, p.stderr)
        self.module = p.stdout.strip()

    @staticmethod
    def clear_left_over():
        """Unloads the sinks of groups that were killed before their end: those whose group's
        process is gone."""
        p = subprocess.run(["pactl", "list", "short", "modules"], capture_output=True, text=True)
        for line in p.stdout.splitlines():
            fields = line.split("\t")
            found = re.search(r"\bsink_name=orma_[a-z]+_(\d+)\b", fields[2]) if len(fields) > 2 else None
            if fields[1:2] == ["module-null-sink"] and found and not alive(int(found.group(1))):
                subprocess.run(["pactl", "unload-module", fields[0]], capture_output=True)

    def env(self):
        """The environment that points a client's playback at the sink and its microphone at the
        sink's monitor."""
        return {"PULSE_SINK": self.name, "PULSE_SOURCE": self.monitor}

    def close(self):
        if self.module:
            subprocess.run(["pactl", "unload-module", self.module], capture_output=True)
            self.module = None


def write_tone(path, seconds, frequency=1000.0, swell=1.5, rate=22050):
    """A WAV file (16-bit mono) of a sine tone whose loudness swells from a tenth to most of the
    full scale and back every `swell` seconds, so a level meter fed by it keeps moving."""
    import array
    import math
    import wave
    samples = array.array("h", (int(32767 * (0.45 - 0.35 * math.cos(2 * math.pi * i / (swell * rate))) *
                                    math.sin(2 * math.pi * frequency * i / rate))
                                for i in range(int(seconds * rate))))
    if sys.byteorder != "little":
        samples.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(samples.tobytes())
    return path


def play_into(procs, sink, wav):
    """Starts `paplay` of the WAV file into the sink (at the sink's real pace); the caller ends it
    with procs.stop."""
    return procs.start("paplay " + sink, ["paplay", "--device=" + sink, wav], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


SOUND_RATE = 22050


def record_sound(procs, source, seconds=1.0, bound=15):
    """`seconds` of sound (16-bit mono samples at SOUND_RATE) recorded from the source (a sink's
    monitor) by `parec`, ended by its pid; None when it delivered less within `bound` seconds."""
    import array
    import select
    p = procs.start("parec " + source, ["parec", "--device=" + source, "--raw", "--format=s16le",
                                        "--rate=%d" % SOUND_RATE, "--channels=1", "--latency-msec=50"],
                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    need = int(seconds * SOUND_RATE) * 2
    data = b""
    deadline = time.monotonic() + bound
    try:
        while len(data) < need and time.monotonic() < deadline:
            ready, _, _ = select.select([p.stdout], [], [], 0.5)
            if ready:
                chunk = os.read(p.stdout.fileno(), need - len(data))
                if not chunk:
                    break
                data += chunk
    finally:
        procs.stop(p)
        p.stdout.close()
    if len(data) < need:
        return None
    samples = array.array("h", data)
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def sound_level(samples):
    """The RMS level (0 to 32767) of the samples."""
    import math
    return math.sqrt(sum(s * s for s in samples) / len(samples)) if samples else 0.0


def share_at(samples, frequency):
    """The share (0 to 1) of the samples' energy that lies at `frequency` (Goertzel's filter at
    that frequency against the whole energy): near 1 for a tone of that pitch."""
    import math
    coefficient = 2 * math.cos(2 * math.pi * frequency / SOUND_RATE)
    previous = before = 0.0
    for s in samples:
        previous, before = s + coefficient * previous - before, previous
    power = previous * previous + before * before - coefficient * previous * before
    energy = sum(s * s for s in samples)
    return 2 * power / (len(samples) * energy) if energy else 0.0


def set_section_values(path, section, values):
    """Sets keys of one "[section]" of a community file ("key = value" lines), adding the ones it
    lacks at the section's end."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    out, inside, left = [], False, dict(values)
    for line in lines:
        stripped = line.strip()
        if stripped.startswith("[") and stripped.endswith("]"):
            if inside:
                out += ["%s = %s" % kv for kv in left.items()]
                left = {}
            inside = stripped[1:-1] == section
        elif inside and "=" in stripped and not stripped.startswith("#"):
            key = stripped.split("=", 1)[0].strip()
            if key in left:
                line = "%s = %s" % (key, left.pop(key))
        out.append(line)
    if inside:
        out += ["%s = %s" % kv for kv in left.items()]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def hover_click(x, y, button=1):
    """A click at (x, y) after the pointer came to it from a few pixels away, as a hand moves it:
    the pickers mark the cell under the pointer on its moves and choose the marked one."""
    for step in (8, 4, 0):
        move_pointer(x + step, y + step)
    xdotool("click", button)


def popup_menu(member, bound=10):
    """The client's shown popup menu (the last opened), within `bound` seconds."""
    def look():
        tree = member.tree()
        shown = [w for w in tree.all if w["class"] == MENU_CLASS and not w["parent"] and tree.shown(w)]
        return shown[-1] if shown else None
    return wait_for(look, bound)


def choose_menu_item(member, index, count):
    """Clicks item `index` of the shown popup menu of `count` text items (text items are equally
    high, inside the popup's one-pixel frame)."""
    menu = popup_menu(member)
    assert menu, "%s: no popup menu" % member.name
    left, top, right, bottom = menu["rect"]
    height = (bottom - top - 2) / count
    hover_click((left + right) // 2, int(top + 1 + height * (index + 0.5)))
    return menu


def list_rows(member, window):
    """[(texts, screen rect)] of the rows of the list view at or under `window` (its hwnd)."""
    answer = member.inspect.ok("rows %d" % int(window))
    return [(row["texts"], row["rect"]) for row in answer["rows"]]


def room_pane(member, pane):
    """The shown pane of the member's room window with that control id, else None."""
    tree = member.tree()
    room = tree.one_skin(ROOM)
    return tree.control(room["hwnd"], pane) if room else None


def pane_text(member, pane):
    """The text of the room window's chat pane or notice view `pane` as the member reads it."""
    w = room_pane(member, pane)
    if not w:
        return ""
    answer = member.inspect.ask("chat %d" % w["hwnd"])
    return answer.get("text", "") if answer.get("ok") else ""


def wait_pane(member, pane, test, bound=60):
    """The pane's text once test(text) holds, within `bound` seconds, else None."""
    return wait_for(lambda: (lambda t: t if test(t) else None)(pane_text(member, pane)), bound, step=0.25)


def area_pixels(png_path, rect):
    """The RGB bytes of a rectangle (left, top, right, bottom) of a PNG picture (ffmpeg)."""
    left, top, right, bottom = rect
    p = subprocess.run(["ffmpeg", "-loglevel", "error", "-i", png_path, "-vf",
                        "crop=%d:%d:%d:%d" % (right - left, bottom - top, left, top), "-f", "rawvideo",
                        "-pix_fmt", "rgb24", "-"], capture_output=True)
    if p.returncode != 0:
        raise ValueError("ffmpeg could not read %s: %s" % (png_path, p.stderr.decode(errors="replace")))
    return p.stdout


def probe_streams(path):
    """[{codec_type, codec_name, width, height}] of a media file and its duration in seconds, as
    ffprobe reads them."""
    p = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                        "stream=codec_type,codec_name,width,height:format=duration,format_name", "-of", "json",
                        path], capture_output=True, text=True)
    if p.returncode != 0:
        return [], None, None
    data = json.loads(p.stdout or "{}")
    fmt = data.get("format", {})
    try:
        duration = float(fmt.get("duration"))
    except (TypeError, ValueError):
        duration = None
    return data.get("streams", []), duration, fmt.get("format_name")


class ConfigureWatch:
    """The positions the X server gives a top-level window, as xev reports its ConfigureNotify
    events: what a member sees the window do, however fast the client moves it."""

    EVENT = re.compile(r"ConfigureNotify event.*?\((-?\d+),(-?\d+)\), width (\d+), height (\d+)", re.S)

    def __init__(self, procs, window, path):
        self.path = path
        self.out = open(path, "w")
        self.process = procs.start("xev", ["xev", "-id", str(window), "-event", "structure"], stdout=self.out,
                                   stderr=subprocess.STDOUT)
        self.procs = procs

    def positions(self):
        try:
            with open(self.path, errors="replace") as f:
                text = f.read()
        except OSError:
            return []
        return [(int(m.group(1)), int(m.group(2))) for m in self.EVENT.finditer(text)]

    def close(self):
        self.procs.stop(self.process)
        self.out.close()

