#!/usr/bin/env python3
"""Two members in a room for a long while, on a network that loses datagrams.

  room_soak.py RUN_FOLDER [--minutes N] [--loss-rate P] [--seed S] [--keep DIR]

Members A (the demo account) and B (bob) run the real client from RUN_FOLDER under an X server
of their own, enter room 4001, each take a public microphone with the synthetic camera and a
tone on his microphone (A 1000 Hz, B 700 Hz, played into a sound daemon sink of his own whose
monitor his client records), unmute it, and each send a chat line a second through the chat bar
(clicked, typed with real keys, sent with Enter): "a-0001-soak", "b-0001-soak", ..., every tenth
with an emoticon picked from the emoticon box. The client refuses a second line within the same
second of the wall clock, so each member's Enter falls at a phase of his own in each second; a
send that takes longer than its second (an emoticon's) waits for the next, and the rate each
member reached is printed. The first minute is loss-free (the relays' logs confirm it: their
loss paused before any datagram was lost, and none lost until it resumed); then both media
relays lose P of the datagrams they send on (default 0.05, seeded). At a third and two thirds of
the lossy part the room server closes A's room connection; at half of it the video relay is
stopped for 10 s and started again on its port. N is 3 minutes at least (60 by default).

Prints, one `name value` line each, on stdout (everything else goes to stderr):
  soak_chat_lines_sent                     lines the two members sent (Enter pressed)
  soak_chat_lines_per_second_a|_b          each member's lines a second over the run
  soak_chat_lines_lost                     lines one member sent that the other's public pane
                                           never showed (read through the inspection
                                           channel's `chat`) and of which the sender was not
                                           told that they were not sent; each on stderr
  soak_chat_lines_refused_while_away       lines not shown to the other of which the client
                                           told its sender, while A's connection was away,
                                           that they were not sent; what he was told follows
                                           as a note ("# ..." on stdout) with the lines
  soak_chat_lines_refused_otherwise        the same outside those windows (the flood rule, say)
  soak_rss_growth_percent_a|_b             resident memory of the client and its web engine
                                           processes, the last minute against minute 10 (for
                                           short runs the minute at a sixth of the run)
  soak_pictures_per_second_a|_b            pictures of the other member shown per second in
                                           the member's video window over the lossy part,
                                           counted from the screen (a picture is a change of
                                           the window's pixels; the camera's bars move every
                                           picture)
  soak_pictures_per_second_loss_free_a|_b  the same over the loss-free first minute
  soak_picture_recovery_s_a|_b             from the video relay's return to the next picture
  soak_audio_heard_percent                 share of one-second slices of B's played sound whose
                                           strongest frequency is A's tone
  soak_crashes                             clients that ended during the run (their dumps
                                           named on stderr)
A note gives the share of datagrams each relay lost after the first minute. A figure that could
not be measured (no memory samples, no picture in the loss-free minute or a first minute that
was not loss-free, no picture after the relay's return, no sound recorded) is not printed, and
the script exits 1.
"""
import argparse
import array
import cmath
import ctypes
import ctypes.util
import glob
import math
import os
import re
import select
import signal
import subprocess
import sys
import threading
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "journeys"))
sys.path.insert(0, HERE)

import driver  # noqa: E402
from driver import (LOBBY, PRIVATE_PANE, PUBLIC_PANE, ROOM, Client, Community, Processes, alive,  # noqa: E402
                    centre, click, hover_click, key, noted, noted_prefix, pane_text, run_under_xvfb, start_tray,
                    wait_for, xdotool)
from client_room_rss import enter_room, take_mic, tree_rss  # noqa: E402
from figures import Figures  # noqa: E402

ROOM_ID = 4001
DEMO, BOB = 10001, 1002
A_NAME, B_NAME = "演示用户", "Bob"
A_PLACE, B_PLACE = (0, 0), (800, 260)
PUBLIC_MIC = 0
A_TONE, B_TONE = 1000.0, 700.0
SWELL = 1.5  # seconds; both tones fit a whole number of cycles in it, so the loop is seamless
# The room window's parts (tools/gen_skin.py).
MEDIA_SET, MUTE_BOX = 20009, 1055
EMOTION_BUTTON = 1022
VIDEO, VIDEO_TITLE, VIDEO_AREA = 1067, 1072, 1074
CHAT_EDIT_CLASS = "RichEdit50W"
EMOTION_VIEWER = "OVEmotionViewer 1.x"
# What the client shows a member in place of a line it did not send (chat/chat_send_rules.cpp): the
# connection being away or closing before the line went, the flood rule, a mute, a missing right.
REFUSALS = ("没有发出", "请不要刷屏", "禁言中", "只有注册会员才可")
LINE = re.compile(r"\b([ab])-(\d{4,})-soak\b")
RELAY_DOWN_S = 10
LOSS_FREE_S = 60.0  # the first minute, before the relays start losing datagrams
MIN_MINUTES = 3  # the loss-free minute, and two lossy ones to hold the run's events
RELAYS = ("media_relay", "audio_relay")
SAMPLE_S = 0.02  # how often the screen is read for pictures: faster than the camera's 15 a second


def log(text):
    print(text, file=sys.stderr, flush=True)


# ---- the screen: pictures shown --------------------------------------------------------------------

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Screen:
    """Rows of the X screen's pixels, read straight from the X server (XGetImage of the root)."""

    def __init__(self):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        self.display = self.x11.XOpenDisplay(None)
        assert self.display, "no X display"
        self.root = self.x11.XDefaultRootWindow(self.display)

    def row(self, x, y, width):
        image = self.x11.XGetImage(self.display, self.root, x, y, width, 1, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return b""
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line)
        self.x11.XDestroyImage(image)
        return data


class PictureCounter(threading.Thread):
    """Counts the pictures each member's video window of the other shows: the window's area is
    read from the screen a few times a picture (three rows across it), and every change of those
    pixels is one picture shown. The changes' times are kept, so any stretch can be counted."""

    def __init__(self, areas):
        super().__init__(daemon=True)
        self.areas = areas  # {member name: (left, top, right, bottom)}
        self.changes = {name: [] for name in areas}
        self.stop = threading.Event()

    def run(self):
        screen = Screen()
        last = {}
        while not self.stop.is_set():
            now = time.monotonic()
            for name, (left, top, right, bottom) in self.areas.items():
                height = bottom - top
                rows = b"".join(screen.row(left + 2, top + height * k // 8, right - left - 4) for k in (2, 4, 5))
                if name in last and rows != last[name]:
                    self.changes[name].append(now)
                last[name] = rows
            self.stop.wait(max(0.0, SAMPLE_S - (time.monotonic() - now)))

    def count(self, name, start, end):
        return sum(1 for t in self.changes[name] if start <= t < end)

    def first_after(self, name, start):
        return next((t for t in self.changes[name] if t >= start), None)


# ---- sound ----------------------------------------------------------------------------------------

def tone_loop(path):
    """The samples of one swell of a tone file (driver.write_tone), as raw 16-bit bytes."""
    with wave.open(path, "rb") as w:
        return w.readframes(w.getnframes())


class TonePlayer(threading.Thread):
    """Plays a tone file into a sink without end: pacat at the sink's pace, fed the file's
    samples over and over (the file holds whole swells, so the joins are seamless)."""

    def __init__(self, procs, server, sink, wav):
        super().__init__(daemon=True)
        self.data = tone_loop(wav)
        self.process = procs.start("pacat " + sink, ["pacat", "--server=" + server, "--playback", "--device=" + sink,
                                                     "--raw",
                                                     "--format=s16le", "--rate=%d" % driver.SOUND_RATE,
                                                     "--channels=1"], stdin=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL)
        self.stop = threading.Event()

    def run(self):
        try:
            while not self.stop.is_set():
                self.process.stdin.write(self.data)
                self.process.stdin.flush()
        except (BrokenPipeError, ValueError, OSError):
            pass

    def close(self, procs):
        self.stop.set()
        procs.stop(self.process)
        self.join(10)
        try:
            self.process.stdin.close()
        except (BrokenPipeError, OSError):
            pass
        self.process.stdin = None


class Recorder:
    """Everything a sink's monitor plays, recorded by parec into a file (16-bit mono)."""

    def __init__(self, procs, server, source, path):
        self.path = path
        self.out = open(path, "wb")
        self.process = procs.start("parec " + source, ["parec", "--server=" + server, "--device=" + source, "--raw",
                                                       "--format=s16le",
                                                       "--rate=%d" % driver.SOUND_RATE, "--channels=1",
                                                       "--latency-msec=50"], stdout=self.out,
                                   stderr=subprocess.DEVNULL)
        self.started = time.monotonic()

    def close(self, procs):
        procs.stop(self.process)
        self.out.close()


def fft(values):
    """Radix-2 FFT of a list of complex numbers whose length is a power of two."""
    n = len(values)
    out = list(values)
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            out[i], out[j] = out[j], out[i]
    size = 2
    while size <= n:
        step = cmath.exp(-2j * math.pi / size)
        half = size // 2
        twiddles = [step ** k for k in range(half)]
        for start in range(0, n, size):
            for k in range(half):
                a = out[start + k]
                b = out[start + k + half] * twiddles[k]
                out[start + k] = a + b
                out[start + k + half] = a - b
        size *= 2
    return out


WINDOW = 4096
HANN = [0.5 - 0.5 * math.cos(2 * math.pi * i / (WINDOW - 1)) for i in range(WINDOW)]


def strongest_frequency(samples):
    """The frequency (Hz) with the most energy in a slice of samples (windows of 4096 summed),
    above 60 Hz; None for silence."""
    power = [0.0] * (WINDOW // 2)
    windows = 0
    for start in range(0, len(samples) - WINDOW + 1, WINDOW):
        chunk = samples[start:start + WINDOW]
        if not any(chunk):
            continue
        spectrum = fft([s * w for s, w in zip(chunk, HANN)])
        for k in range(WINDOW // 2):
            power[k] += abs(spectrum[k]) ** 2
        windows += 1
    if not windows:
        return None
    low = int(60 * WINDOW / driver.SOUND_RATE)
    best = max(range(low, WINDOW // 2), key=lambda k: power[k])
    return best * driver.SOUND_RATE / WINDOW


def heard_slices(path, start_s, end_s, tone):
    """(slices, slices whose strongest frequency is `tone`) of the recording between two
    offsets in seconds, in one-second slices."""
    rate = driver.SOUND_RATE
    tolerance = 3 * rate / WINDOW
    with open(path, "rb") as f:
        f.seek(int(start_s) * rate * 2)
        total = heard = 0
        for _ in range(int(end_s) - int(start_s)):
            data = f.read(rate * 2)
            if len(data) < rate * 2:
                break
            samples = array.array("h", data)
            if sys.byteorder != "little":
                samples.byteswap()
            peak = strongest_frequency(samples)
            total += 1
            if peak is not None and abs(peak - tone) <= tolerance:
                heard += 1
    return total, heard


class SoundDaemon:
    """A sound daemon of one member's own, as his machine would have: a sink he plays into
    ("play") and one whose monitor his microphone records ("mic"), on a socket in a private
    folder. The client's mixer sets the daemon's default source when the member picks his
    microphone: on a daemon shared by both members that would move the other's recording too."""

    def __init__(self, procs, name, log_path):
        self.folder = driver.private_folder("orma-pulse-%s-" % name)
        self.server = "unix:" + os.path.join(self.folder, "native")
        env = dict(os.environ, XDG_RUNTIME_DIR=self.folder, HOME=self.folder)
        env.pop("PULSE_SERVER", None)
        # No session bus: two daemons would fight over their name on it.
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.folder, "no-bus")
        with open(log_path, "w") as out:
            self.process = procs.start(
                "pulseaudio " + name,
                ["pulseaudio", "--daemonize=no", "--system=false", "-n", "--exit-idle-time=-1", "--disallow-exit=yes",
                 "--realtime=no", "--high-priority=no", "--use-pid-file=no", "--disable-shm=yes", "--enable-memfd=no",
                 "--log-target=stderr", "--load=module-null-sink sink_name=play rate=22050 channels=2",
                 "--load=module-null-sink sink_name=mic rate=22050 channels=2",
                 "--load=module-native-protocol-unix auth-anonymous=1 socket=" + os.path.join(self.folder, "native")],
                env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        assert wait_for(lambda: self.pactl("info").returncode == 0, 20), "the sound daemon of %s never answered" % name
        self.pactl("set-default-sink", "play")
        self.pactl("set-default-source", "mic.monitor")

    def pactl(self, *args):
        return subprocess.run(["pactl", "--server=" + self.server] + list(args), capture_output=True, text=True)

    def env(self):
        return {"PULSE_SERVER": self.server, "PULSE_SINK": "play", "PULSE_SOURCE": "mic.monitor"}


# ---- the community ----------------------------------------------------------------------------------

class SoakCommunity(Community):
    """The journeys' community, whose relays lose datagrams at the chosen rate and seed. The loss
    is paused at the start (SIGUSR1) and resumed by `lose`."""

    def __init__(self, run, procs, loss_rate, seed):
        super().__init__(run, procs, "soak")
        self.loss = ["--loss-rate", str(loss_rate), "--seed", str(seed)]
        self.relays = {}
        self.argv = {}

    def _start(self, name, ready, argv, stdin=subprocess.DEVNULL):
        if name.endswith("_relay"):
            argv = argv + self.loss
        p = super()._start(name, ready, argv, stdin)
        if name.endswith("_relay"):
            self.relays[name] = p
            self.argv[name] = argv
            p.send_signal(signal.SIGUSR1)
        return p

    def lose(self, on=True):
        for p in self.relays.values():
            p.send_signal(signal.SIGUSR2 if on else signal.SIGUSR1)

    def stop_relay(self, name):
        self.procs.stop(self.relays[name])

    def start_relay(self, name):
        """Starts the relay again on its port, losing as before."""
        p = super()._start(name + "_again", r"^PORT ", self.argv[name])
        self.relays[name] = p
        return p


# ---- acting ----------------------------------------------------------------------------------------

def room_part(member, control_id):
    tree = member.tree()
    room = tree.one_skin(ROOM)
    return tree.control(room["hwnd"], control_id) if room else None


def chat_edit(member):
    tree = member.tree()
    room = tree.one_skin(ROOM)
    if not room:
        return None
    edits = [w for w in tree.descendants(room["hwnd"]) if w["class"] == CHAT_EDIT_CLASS and tree.shown(w)]
    return edits[0] if edits else None


def video_area(member, title):
    tree = member.tree()
    for w in tree.by_skin(VIDEO):
        t = tree.control(w["hwnd"], VIDEO_TITLE)
        if t and t["text"] == title:
            return tree.control(w["hwnd"], VIDEO_AREA)
    return None


def emoticon_viewer(member):
    tree = member.tree()
    shown = [w for w in tree.all if w["class"] == EMOTION_VIEWER and tree.shown(w) and w["rect"][2] > 0
             and w["rect"][0] > 0]
    return shown[0] if shown else None


def told_not_sent(line):
    """Whether a line of a member's pane is the client telling him a line of his was not sent."""
    return any(text in line for text in REFUSALS)


class Sender:
    """One member's chat lines: typed into his chat edit with real keys and sent with Enter, one a
    second. The client refuses a line in the same second of the wall clock as the line before
    (its flood rule counts whole seconds), so each member's Enter falls at a phase of his own
    within each second (A a quarter into it, B three quarters), one second after the last; a send
    that took longer than the second (the line with an emoticon) takes the next beat, and the
    rate each member reached is a figure of the run. Each send first looks at what the member's
    own pane says of the lines before: his own line, or what the client told him instead."""

    def __init__(self, member, tag, phase):
        self.member = member
        self.tag = tag
        self.phase = phase  # the Enter's place within the second of the wall clock
        self.number = 0
        self.sent = {}  # number -> monotonic time of the Enter
        self.told = {}  # number -> what the client told the member instead of sending his line
        self.unseen = {}  # number -> what the member's own pane showed where his line should be
        self.last_second = None  # the wall clock's second of the last Enter
        self.edit = None
        self.private = None  # the private pane's window
        self.checked = 0  # the lines up to this one were looked for in the own pane
        self.spent = []  # seconds each send took

    def check_previous(self):
        """Looks at the lines sent since the last look: each shows in the member's own pane as
        his line, or the client's word that it was not sent is noted with its text."""
        unchecked = [n for n in range(self.checked + 1, self.number + 1) if n in self.sent]
        if not unchecked:
            return
        if not self.private:
            pane = driver.room_pane(self.member, PRIVATE_PANE)
            self.private = pane["hwnd"] if pane else None
        answer = self.member.inspect.ask("chat %d" % self.private) if self.private else {}
        own = answer.get("text", "") if answer.get("ok") else ""
        lines = [line.strip() for line in own.split("\n") if line.strip()]
        for n in unchecked:
            text = "%s-%04d-soak" % (self.tag, n)
            if text in own:
                # Shown as sent, and later named by a line as one that never went (the
                # connection closed before writing it): that line is what the member was told.
                notices = [line for line in lines if text in line and told_not_sent(line)]
                if notices:
                    self.told[n] = notices[-1][-200:]
                continue
            # What the pane shows after the line before it: the client's refusal, or whatever came.
            before = "%s-%04d-soak" % (self.tag, n - 1)
            after = [i for i, line in enumerate(lines) if before in line]
            seen = lines[after[-1] + 1] if after and after[-1] + 1 < len(lines) else (lines[-1] if lines else "")
            if told_not_sent(seen):
                self.told[n] = seen[-200:]
            else:
                self.unseen[n] = seen[-200:] or "an empty pane"
        self.checked = self.number

    def send_next(self):
        began = time.monotonic()
        try:
            self._send_next()
        finally:
            self.spent.append(time.monotonic() - began)

    def wait_for_beat(self):
        """Sleeps until this member's next Enter: at his phase of the second, in a later second
        of the wall clock than his last Enter."""
        now = time.time()
        beat = math.floor(now) + self.phase
        if beat < now:
            beat += 1
        if self.last_second is not None and math.floor(beat) <= self.last_second:
            beat = self.last_second + 1 + self.phase
        time.sleep(max(0.0, beat - time.time()))

    def _send_next(self):
        member = self.member
        if self.number % 4 == 0:
            self.check_previous()
        self.number += 1
        number = self.number
        text = "%s-%04d-soak" % (self.tag, number)
        if not self.edit:
            self.edit = chat_edit(member)
            if not self.edit:
                log("%s: no chat edit shown for line %d" % (member.name, number))
                return
        x, y = centre(self.edit["rect"])
        typing = ["mousemove", x, y, "click", 1, "key", "--clearmodifiers", "ctrl+a", "BackSpace", "type", "--delay", 4,
                  text]
        if number % 10:
            # One xdotool for the click into the edit, clearing it and typing ("type" takes the rest
            # of its line as text); the Enter on the member's beat.
            xdotool(*typing)
            self.wait_for_beat()
            xdotool("key", "Return")
        else:
            xdotool(*typing)
            member.click_control(member.tree().one_skin(ROOM), EMOTION_BUTTON)
            viewer = wait_for(lambda: emoticon_viewer(member), 5)
            if viewer:
                hover_click(viewer["rect"][0] + 21, viewer["rect"][1] + 21)
                wait_for(lambda: emoticon_viewer(member) is None, 5)
            else:
                log("%s: no emoticon box for line %d" % (member.name, number))
            click(x, y)
            self.wait_for_beat()
            key("Return")
        self.last_second = math.floor(time.time())
        self.sent[number] = time.monotonic()


class Reader:
    """A member seen through a channel connection of its own, for a thread of its own."""

    def __init__(self, member):
        self.name = member.name
        self.inspect = driver.Inspect(member.inspect.path)

    def tree(self):
        return self.inspect.tree()


class Panes(threading.Thread):
    """Reads each member's public pane through his channel every few seconds and keeps the
    numbers of the other member's lines it showed (the pane keeps its last hundred lines)."""

    def __init__(self, members):
        super().__init__(daemon=True)
        self.members = {tag: Reader(m) for tag, m in members.items()}  # sender's tag -> reader
        self.seen = {tag: set() for tag in members}
        self.stop = threading.Event()
        self.lock = threading.Lock()

    def read_once(self):
        for tag, reader in self.members.items():
            try:
                text = pane_text(reader, PUBLIC_PANE)
            except (OSError, driver.ChannelError, ValueError, KeyError) as e:
                log("reading %s's pane: %r" % (reader.name, e))
                reader.inspect.close()
                continue
            with self.lock:
                for m in LINE.finditer(text):
                    if m.group(1) == tag:
                        self.seen[tag].add(int(m.group(2)))

    def run(self):
        while not self.stop.wait(3):
            self.read_once()


class Memory(threading.Thread):
    """Each client's resident memory (with its web engine processes) once a minute."""

    def __init__(self, members, start):
        super().__init__(daemon=True)
        self.members = members
        self.start_time = start
        self.samples = {m.name: {} for m in members}  # minute -> KiB
        self.stop = threading.Event()

    def run(self):
        minute = 0
        while not self.stop.is_set():
            for m in self.members:
                if alive(m.pid):
                    self.samples[m.name][minute] = sum(k for _, _, k in tree_rss(m.pid))
            log("minute %d: rss %s" % (minute, {n: "%.1f MB" % (s.get(minute, 0) / 1024)
                                                for n, s in self.samples.items()}))
            minute += 1
            self.stop.wait(max(0.0, self.start_time + 60 * minute - time.monotonic()))


# ---- the run ----------------------------------------------------------------------------------------

def relay_log_lines(community, name):
    try:
        with open(community.log_path(name + "_events.log"), errors="replace") as f:
            return f.read().splitlines()
    except OSError:
        return []


def loss_free_so_far(community):
    """None when both relays' logs show the first minute loss-free: the loss paused (the signal
    taken) before any datagram was lost, no datagram lost since, and media passing; else why not."""
    for name in RELAYS:
        lines = relay_log_lines(community, name)
        if "loss paused" not in lines:
            return "the %s's log never says its loss paused" % name
        lost = [line for line in lines if line.startswith("loss ssrc=")]
        if lost:
            return "the %s lost %d datagrams in the loss-free minute (%s)" % (name, len(lost), lost[0])
        if not any(line.startswith("forward ") for line in lines):
            return "the %s passed no media in the first minute" % name
    return None


def loss_after_resume(community, name):
    """(datagrams sent on, datagrams lost) of a relay's log since its loss resumed."""
    lines = relay_log_lines(community, name)
    if "loss resumed" not in lines:
        return 0, 0
    after = lines[lines.index("loss resumed"):]
    sent = sum(1 for line in after if line.startswith(("forward ", "resend ")))
    lost = sum(1 for line in after if line.startswith("loss ssrc="))
    return sent + lost, lost


def main(run, minutes, loss_rate, seed, keep):
    procs = Processes()
    figures = Figures()
    community = None
    members = []
    threads = []
    tones = []
    try:
        start_tray(procs)
        community = SoakCommunity(run, procs, loss_rate, seed)
        # A broken room connection keeps the member's place while he comes back, as a member
        # who resumes is still in the room for the others.
        driver.set_section_values(community.file, "room", {"resume_hold": "20"})
        community.start()
        links = community.lobby_links()
        frames = community.frames
        # Each member has a sound daemon of his own: he plays into one sink and his microphone
        # records another, so B's played sound is heard apart from the tone on his microphone.
        sound = {name: SoundDaemon(procs, name, community.log_path("pulseaudio_%s.log" % name)) for name in "ab"}
        a = Client(community, "a", "demo", "demo123")
        b = Client(community, "b", "bob", "hunter2")
        members = [a, b]
        for member in members:
            member.env = sound[member.name].env()
        for member, place in ((b, B_PLACE), (a, A_PLACE)):
            member.start()
            member.login(place)
        for member in (a, b):
            enter_room(member, links)
            assert frames.wait_line(noted("enter=ok room=%d" % ROOM_ID), 30), frames.text()[-3000:]
        for member in (a, b):
            frames.skip()
            take_mic(member, PUBLIC_MIC, frames)
            member.click_control(room_part(member, MEDIA_SET), MUTE_BOX)
        for member, tone in ((a, A_TONE), (b, B_TONE)):
            wav = driver.write_tone(os.path.join(community.top, "tone_%s.wav" % member.name), SWELL, tone, SWELL)
            tones.append(TonePlayer(procs, sound[member.name].server, "mic", wav))
        for t in tones:
            t.start()
        titles = {"a": "%s(%d)" % (B_NAME, BOB), "b": "%s(%d)" % (A_NAME, DEMO)}
        areas = {}
        for member in (a, b):
            area = wait_for(lambda: video_area(member, titles[member.name]), 60)
            assert area, "%s shows no video window of %s" % (member.name, titles[member.name])
            areas[member.name] = tuple(area["rect"])
        log("video areas on the screen: %r" % areas)
        driver.screenshot(a.inspect, "soak_start")

        # The run.
        recorder = Recorder(procs, sound["b"].server, "play.monitor", os.path.join(community.top, "b_played.raw"))
        pictures = PictureCounter(areas)
        panes = Panes({"a": b, "b": a})
        start = time.monotonic()
        memory = Memory(members, start)
        threads = [pictures, panes, memory]
        for t in threads:
            t.start()
        senders = [Sender(a, "a", 0.25), Sender(b, "b", 0.75)]
        length = minutes * 60.0
        # The run's events fall in its lossy part, after the loss-free minute.
        lossy = length - LOSS_FREE_S
        events = [(LOSS_FREE_S, "loss"), (LOSS_FREE_S + lossy / 3, "close"), (LOSS_FREE_S + lossy / 2, "relay-down"),
                  (LOSS_FREE_S + 2 * lossy / 3, "close")]
        events.sort()
        loss_free = "the loss was never resumed"  # why the first minute does not count as loss-free
        away = []  # (start, end) of A's reconnect windows
        relay_back = None
        relay_down_at = None
        crashes = []
        resume_wait = None  # when A's connection was closed, until the server takes him back

        def run_due():
            """Carries out the run's events that are due (called between two members' sends)."""
            nonlocal relay_back, relay_down_at, resume_wait, loss_free
            now = time.monotonic() - start
            while events and events[0][0] <= now:
                _, what = events.pop(0)
                if what == "loss":
                    loss_free = loss_free_so_far(community)
                    log("%.0f s: the first minute was %s" % (now, "loss-free" if loss_free is None else
                                                            "not loss-free: " + loss_free))
                    log("%.0f s: the relays start losing %.1f %% of their datagrams" % (now, 100 * loss_rate))
                    community.lose(True)
                    for name in RELAYS:
                        if not wait_for(lambda: "loss resumed" in relay_log_lines(community, name), 10):
                            log("the %s's log does not say its loss resumed" % name)
                elif what == "close":
                    log("%.0f s: the room server closes A's room connection" % now)
                    frames.skip()
                    resume_wait = time.monotonic()
                    assert community.control("close @%d" % DEMO), "the server has no room connection of A"
                elif what == "relay-down":
                    log("%.0f s: the video relay stops for %d s" % (now, RELAY_DOWN_S))
                    relay_down_at = time.monotonic()
                    community.stop_relay("media_relay")
                    events.append((now + RELAY_DOWN_S, "relay-up"))
                    events.sort()
                elif what == "relay-up":
                    community.start_relay("media_relay")
                    relay_back = time.monotonic()
                    log("%.0f s: the video relay is back" % (relay_back - start))
            if resume_wait is not None:
                back = frames.wait_line(noted_prefix("resume="), 0)
                if back or time.monotonic() - resume_wait > 60:
                    log("%.0f s: A's connection: %s" % (time.monotonic() - start, back or "not back within 60 s"))
                    # A line in flight when the connection closed is lost with it: the window
                    # opens a second before.
                    away.append((resume_wait - 1.0, time.monotonic() + 2))
                    resume_wait = None
                    log("A's private pane ends: %r" % pane_text(a, PRIVATE_PANE)[-300:])
                    log("B's public pane ends: %r" % pane_text(b, PUBLIC_PANE)[-300:])

        while time.monotonic() - start < length:
            for s in senders:
                run_due()
                if alive(s.member.pid):
                    s.send_next()
            for m in members:
                if not alive(m.pid) and m.name not in crashes:
                    crashes.append(m.name)
                    log("%s's client ended:\n%s" % (m.name, m.output()))
        end = time.monotonic()
        # The last lines get their time to arrive.
        time.sleep(5)
        for s in senders:
            s.check_previous()
        for t in threads:
            t.stop.set()
        for t in threads:
            t.join(30)
        panes.read_once()
        recorder.close(procs)
        for t in tones:
            t.close(procs)

        # ---- the figures ----
        def in_away(moment):
            return any(s <= moment <= e for s, e in away)

        # A line the other member never showed is lost, unless the client told its sender it was
        # not sent: then it was refused, and what he was told is noted with it.
        lost = 0
        told = {True: {}, False: {}}  # while A was away or not -> {text told: [lines]}
        for s in senders:
            other = "b" if s.tag == "a" else "a"
            with panes.lock:
                seen = set(panes.seen[s.tag])
            for number, moment in sorted(s.sent.items()):
                if number in seen:
                    continue
                tag = "%s-%04d" % (s.tag, number)
                if number in s.told:
                    told[in_away(moment)].setdefault(s.told[number], []).append(tag)
                    continue
                lost += 1
                where = ("his own pane shows instead: %r" % s.unseen[number] if number in s.unseen
                         else "shown in his own pane as sent")
                log("lost: %s at %.1f s%s: not in %s's pane; %s" % (tag, moment - start,
                                                                    " (while A was away)" if in_away(moment) else "",
                                                                    other, where))
            unsent = sorted(set(range(1, s.number + 1)) - set(s.sent))
            if unsent:
                log("%s never sent: %r" % (s.tag, unsent))
        sent = sum(len(s.sent) for s in senders)
        figures.put("soak_chat_lines_sent", sent, 0)
        for s in senders:
            spent = sorted(s.spent)
            if spent:
                log("%s's sends took %.2f s at the median, %.2f s at the 90th percentile (the line every tenth "
                    "with an emoticon)" % (s.tag, spent[len(spent) // 2], spent[len(spent) * 9 // 10]))
            figures.put("soak_chat_lines_per_second_%s" % s.tag, len(s.sent) / (end - start))
        if sent:
            figures.put("soak_chat_lines_lost", lost, 0)
        else:
            figures.miss("soak_chat_lines_lost", "no line was sent")
        for when, name in ((True, "soak_chat_lines_refused_while_away"), (False, "soak_chat_lines_refused_otherwise")):
            figures.put(name, sum(len(lines) for lines in told[when].values()), 0)
            for text, lines in sorted(told[when].items()):
                figures.note("%s: %d lines (%s) were told: %s" % (name, len(lines), ", ".join(lines), text))

        reference = max(1, int(round(minutes / 6.0)))
        for m in members:
            samples = memory.samples[m.name]
            last = max(samples) if samples else None
            name = "soak_rss_growth_percent_%s" % m.name
            if last is None or reference not in samples or last <= reference or not samples[reference]:
                figures.miss(name, "not enough memory samples: %r" % samples)
                continue
            growth = 100.0 * (samples[last] - samples[reference]) / samples[reference]
            log("%s: %.1f MB at minute %d, %.1f MB at minute %d" % (m.name, samples[reference] / 1024, reference,
                                                                     samples[last] / 1024, last))
            figures.put(name, growth)

        for name in RELAYS:
            passed, lost_there = loss_after_resume(community, name)
            figures.note("the %s lost %d of the %d datagrams it sent on after the first minute (%.1f %%)" %
                         (name, lost_there, passed, 100.0 * lost_there / passed if passed else 0.0))
        lossy_start = start + LOSS_FREE_S
        for m in members:
            base = pictures.count(m.name, start, lossy_start) / LOSS_FREE_S
            name = "soak_pictures_per_second_loss_free_%s" % m.name
            if loss_free is not None:
                figures.miss(name, "the first minute was not loss-free: " + loss_free)
            elif base <= 0:
                figures.miss(name, "no picture of the other member was seen in the first minute")
            else:
                figures.put(name, base)
            figures.put("soak_pictures_per_second_%s" % m.name,
                        pictures.count(m.name, lossy_start, end) / max(1.0, end - lossy_start))
            name = "soak_picture_recovery_s_%s" % m.name
            if relay_back is None:
                figures.miss(name, "the video relay never came back")
                continue
            during = pictures.count(m.name, relay_down_at + 1, relay_back)
            first = pictures.first_after(m.name, relay_back)
            log("%s: %d picture changes while the relay was down" % (m.name, during))
            if first is None:
                figures.miss(name, "no picture in the %.0f s after the video relay came back" % (end - relay_back))
            else:
                figures.put(name, first - relay_back)

        offset_start = max(0.0, start + LOSS_FREE_S - recorder.started)
        total, heard = heard_slices(recorder.path, offset_start, end - recorder.started, A_TONE)
        log("B's played sound: %d of %d one-second slices at A's tone" % (heard, total))
        if total:
            figures.put("soak_audio_heard_percent", 100.0 * heard / total, 1)
        else:
            figures.miss("soak_audio_heard_percent", "nothing of B's played sound was recorded")

        dumps = []
        for m in members:
            dumps += glob.glob(os.path.join(m.folder, "*.dmp"))
        for d in dumps:
            log("crash dump: %s" % d)
        figures.put("soak_crashes", max(len(crashes), len(dumps)), 0)
        return figures.status()
    finally:
        for t in threads:
            t.stop.set()
        for t in tones:
            if t.process.stdin:
                t.close(procs)
        procs.stop_all()
        left = procs.still_running()
        for member in members:
            member.close()
        if community:
            if keep:
                # The servers' and clients' logs, for a look after the run.
                subprocess.run(["cp", "-r", community.logs, keep])
                subprocess.run(["cp", os.path.join(community.top, "b_played.raw"), keep])
            community.close()
        if left:
            log("still running: %r" % left)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("run")
    parser.add_argument("--minutes", type=float, default=60)
    parser.add_argument("--loss-rate", type=float, default=0.05)
    parser.add_argument("--seed", type=int, default=49)
    parser.add_argument("--keep", help="a folder to copy the logs of the run into")
    args = parser.parse_args()
    if args.minutes < MIN_MINUTES:
        parser.error("--minutes: %d at least (the loss-free minute, and the lossy part's events)" % MIN_MINUTES)
    status = run_under_xvfb(sys.argv)
    if status is not None:
        sys.exit(status)
    driver.end_on_sigterm()
    sys.exit(main(os.path.abspath(args.run), args.minutes, args.loss_rate, args.seed, args.keep))
