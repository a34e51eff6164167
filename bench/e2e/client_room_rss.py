#!/usr/bin/env python3
"""Resident memory of a member's client in a busy room.

  client_room_rss.py RUN_FOLDER [--keep-shot PNG]

Prints one line:
  client_room_rss_mb <value>   the resident memory (MiB) of the real client of member A, summed
                               over the client process and the web engine's processes it started
                               (renderers, zygote, GPU and utility processes), read from /proc,
                               while A is in room 4001 with three video windows showing live
                               pictures (his own camera on a private microphone, B's and C's on
                               public microphones, each through the media relay), all panes
                               loaded and 300 chat lines received

The local community as the journeys start it (tests/e2e/journeys/driver.py: relays, the fake
server with its control input open, the web fixture), three real clients (A the demo account,
B bob, C alice) under an X server of their own, moved by real X input. The 300 lines are public
chat lines of B that the fake server sends to A's room connection. Per-process figures go to
stderr. Not a test: it waits for the room to settle and reports what it measured. When it could
not measure (the client ended, its memory could not be read) it prints no figure and exits 1.
"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "journeys"))

import driver  # noqa: E402
from driver import (LOBBY, ROOM, Client, Community, Processes, click, noted_prefix, run_under_xvfb,  # noqa: E402
                    start_tray, wait_for)

ROOM_ID = 4001
DEMO, BOB, ANCHOR = 10001, 1002, 10003
VIDEO_WINDOW = 1067
VIDEO_TITLE = 1072
MIC_BUTTON = 1043
PUBLIC_MIC, PRIVATE_MIC = 0, 1  # rows of the microphone menu
MIC_MENU_ROWS = 4
CHAT_LINES = 300


def log(text):
    print(text, file=sys.stderr, flush=True)


# ---- memory --------------------------------------------------------------------------------------

def children_of():
    """{parent pid: [child pids]} of every process now."""
    out = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        out.setdefault(ppid, []).append(int(name))
    return out


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def command_of(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            argv = f.read().split(b"\0")
    except OSError:
        return "?"
    name = os.path.basename(argv[0].decode(errors="replace")) if argv else "?"
    kind = [a.decode(errors="replace") for a in argv if a.startswith(b"--type=")]
    return name + (" " + kind[0] if kind else "")


def tree_rss(pid):
    """[(pid, command, KiB)] of the process and all its descendants."""
    kids = children_of()
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append((p, command_of(p), rss_kib(p)))
        todo.extend(kids.get(p, []))
    return out


# ---- acting --------------------------------------------------------------------------------------

def enter_room(member, links):
    lobby = member.wait_skin(LOBBY)
    member.click_link(links["room-%d" % ROOM_ID], lobby)
    if not member.wait_skin(ROOM, 30):
        log("%s's click on the room link had no effect; clicking again" % member.name)
        member.click_link(links["room-%d" % ROOM_ID], member.wait_skin(LOBBY))
    assert member.wait_skin(ROOM, 60), "%s: no room window:\n%s" % (member.name, member.output())


def menu_window(member, before):
    """The X window of the popup menu that appeared since `before` (a set of X window ids)."""
    def look():
        now = driver.shown_windows(member.pid)
        fresh = [(w, g) for w, (name, g) in now.items() if w not in before and g[3] < 200]
        return fresh[0] if fresh else None
    return wait_for(look, 20)


def take_mic(member, row, frames):
    """Opens the control bar's microphone menu with a real click and picks the menu's row."""
    room = member.wait_skin(ROOM)
    before = set(driver.shown_windows(member.pid))
    wanted = noted_prefix("mic user=")
    for attempt in range(3):
        member.click_control(room, MIC_BUTTON)
        found = menu_window(member, before)
        if not found:
            log("%s: no microphone menu after the click (attempt %d)" % (member.name, attempt + 1))
            continue
        _, (x, y, w, h) = found
        click(x + w // 2, y + h * (2 * row + 1) // (2 * MIC_MENU_ROWS))
        line = frames.wait_line(wanted, 20)
        if line:
            assert line.endswith(" result=0"), line
            return line
        log("%s: the menu's row %d sent nothing (attempt %d)" % (member.name, row, attempt + 1))
    raise AssertionError("%s could not take a microphone:\n%s" % (member.name, member.output()))


def video_windows(member):
    """Titles of the shown video windows of the member's room window."""
    tree = member.tree()
    out = []
    for w in tree.by_skin(VIDEO_WINDOW):
        title = tree.control(w["hwnd"], VIDEO_TITLE, shown=False)
        out.append(title.get("text", "") if title else "")
    return out


def chat_text(member):
    """The longest chat pane text of the member's room window."""
    tree = member.tree()
    room = tree.one_skin(ROOM)
    best = ""
    for w in tree.descendants(room["hwnd"]) if room else []:
        if not tree.shown(w):
            continue
        answer = member.inspect.ask("chat %d" % w["hwnd"])
        if answer.get("ok") and len(answer.get("text", "")) > len(best):
            best = answer["text"]
    return best


def main(run):
    procs = Processes()
    community = None
    members = []
    try:
        start_tray(procs)
        community = Community(run, procs, "rss")
        community.start()
        links = community.lobby_links()
        frames = community.frames
        a = Client(community, "a", "demo", "demo123")
        b = Client(community, "b", "bob", "hunter2")
        c = Client(community, "c", "alice", "secret")
        members = [a, b, c]
        # C and B each enter and take a public microphone, one after the other (the newest window
        # is on top of the screen, so each member's clicks reach his own window); A comes last.
        for member, place in ((c, (800, 260)), (b, (800, 0))):
            member.start()
            member.login(place)
            enter_room(member, links)
            frames.skip()
            take_mic(member, PUBLIC_MIC, frames)
        a.start()
        a.login((0, 0))
        enter_room(a, links)
        # The configured anchor holds a public seat but sends no pictures: A's client is told he
        # left it, so A's windows show the three members who send.
        assert community.control("event @%d mic event=%d user=%d status=0" % (DEMO, ROOM_ID, ANCHOR))
        frames.skip()
        take_mic(a, PRIVATE_MIC, frames)
        shown = wait_for(lambda: (lambda t: t if len([x for x in t if x]) >= 3 else None)(video_windows(a)), 60)
        log("A's video windows: %r" % (shown or video_windows(a)))
        assert shown, "A shows fewer than three members' video windows"
        # 300 public lines from B to A's room connection.
        nickname = "bob"
        for i in range(CHAT_LINES):
            assert community.control("event @%d chat event=%d kind=1 sender=%d name=%s level=2 receiver=0 "
                                     "text=line%%20%d%%20of%%20the%%20memory%%20bench number=%d" %
                                     (DEMO, ROOM_ID, BOB, nickname, i + 1, i + 1)), "chat line %d refused" % i
        last = "line %d of the memory bench" % CHAT_LINES
        assert wait_for(lambda: last in chat_text(a), 120), "the last chat line never shows"
        # Pictures flow and the panes have painted: the figure settles; the largest of a few reads
        # a second apart is reported.
        time.sleep(5)
        best, rows = 0, []
        for _ in range(5):
            if not driver.alive(a.pid):
                break
            now = tree_rss(a.pid)
            total = sum(k for _, _, k in now)
            if total > best:
                best, rows = total, now
            time.sleep(1)
        for pid, command, kib in sorted(rows, key=lambda r: -r[2]):
            log("  %7d KiB  %6d  %s" % (kib, pid, command))
        shot = os.environ.get("ORMA_SCREENSHOT_DIR")
        if shot:
            os.makedirs(shot, exist_ok=True)
            a.inspect.shot(os.path.join(shot, "bench_client_room_rss.png"))
        if not driver.alive(a.pid) or best <= 0:
            log("client_room_rss_mb: not measured: %s" % ("A's client ended" if not driver.alive(a.pid)
                                                          else "its memory could not be read"))
            return 1
        print("client_room_rss_mb %.1f" % (best / 1024.0), flush=True)
        return 0
    finally:
        procs.stop_all()
        left = procs.still_running()
        for member in members:
            member.close()
        if community:
            community.close()
        if left:
            log("still running: %r" % left)


if __name__ == "__main__":
    status = run_under_xvfb(sys.argv)
    if status is not None:
        sys.exit(status)
    sys.exit(main(os.path.abspath(sys.argv[1])))
