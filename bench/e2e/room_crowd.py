#!/usr/bin/env python3
"""A member in a room of hundreds.

  room_crowd.py RUN_FOLDER [--members N] [--seconds S]

The fake room server holds a crowd of N simulated members in room 4001 (default 500; "crowd = N"
in its community file): they arrive over ten seconds, then talk twenty lines a second in all
(every tenth with an emoticon, every tenth a private line to the member), and every second one
more arrives and one leaves. Member A (the demo account) runs the real client from RUN_FOLDER
under an X server of its own and enters the room by its lobby link once the crowd is there.

Prints, one `name value` line each, on stdout (everything else goes to stderr):
  crowd_user_list_ready_ms    from the server's entry reply and user pages (seen in its log)
                              until A's member list holds as many rows as the pages listed (read
                              through the inspection channel's `rows`)
  crowd_ui_latency_p99_ms     99th percentile of the time a message posted to A's room window
                              every 50 ms waits in the client's message queue, from the post to
                              the window's dispatch, for S seconds (default 60) of the crowd's
                              chat: the client posts and times them itself, on its own clock
                              (ORMA_LATENCY_PROBE=50, the channel's `latency`), in whole
                              milliseconds; a post still waiting at the end counts with its wait
                              so far
  crowd_inspect_answer_p99_ms 99th percentile of the time the inspection channel takes to answer
                              a request it refuses at once, one every 50 ms over the same seconds:
                              the channel is served in the UI thread's event loop, so the figure
                              is that loop's delay in taking a socket's event
  crowd_client_cpu_percent    CPU time of the client and its web engine processes over those S
                              seconds, in percent of one core
  crowd_rss_mb                their resident memory at the end
  crowd_public_pane_lines     lines the public and private chat panes hold at the end (the panes
  crowd_private_pane_lines    keep at most 100)
A figure that could not be measured is not printed; the script then exits 1.
"""
import argparse
import os
import socket
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "journeys"))
sys.path.insert(0, HERE)

import driver  # noqa: E402
from driver import (PRIVATE_PANE, PUBLIC_PANE, ROOM, Client, Community, Processes, noted_prefix,  # noqa: E402
                    pane_text, run_under_xvfb, start_tray, wait_for)
from client_room_rss import children_of, command_of, tree_rss  # noqa: E402
from figures import Figures  # noqa: E402

ROOM_ID = 4001
LOBBY = driver.LOBBY
PROBE_MS = 50  # the period of the client's posts to its room window


def log(text):
    print(text, file=sys.stderr, flush=True)


def cpu_ticks(pid):
    """{pid: user and system clock ticks} of the process and all its descendants."""
    kids = children_of()
    out, todo = {}, [pid]
    while todo:
        p = todo.pop()
        try:
            with open("/proc/%d/stat" % p) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            out[p] = int(fields[11]) + int(fields[12])
        except (OSError, IndexError, ValueError):
            pass
        todo.extend(kids.get(p, []))
    return out


def member_list(member):
    tree = member.tree()
    room = tree.one_skin(ROOM)
    if not room:
        return None
    found = [w for w in tree.descendants(room["hwnd"]) if w["class"] == "SysListView32" and tree.shown(w)]
    return found[0] if found else None


def row_count(member, listing):
    answer = member.inspect.ask("rows %d" % listing["hwnd"])
    return len(answer["rows"]) if answer.get("ok") else 0


class Probe:
    """A connection of its own to the client's inspection channel, for the latency probe."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(30)
        self.sock.connect(path)
        self.pending = b""

    def round_trip(self):
        start = time.monotonic()
        self.sock.sendall(b"probe\n")
        while b"\n" not in self.pending:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("the channel closed")
            self.pending += chunk
        self.pending = self.pending.split(b"\n", 1)[1]
        return time.monotonic() - start

    def close(self):
        self.sock.close()


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def main(run, members, seconds):
    procs = Processes()
    figures = Figures()
    community = None
    a = None
    try:
        start_tray(procs)
        community = Community(run, procs, "crowd")
        driver.set_section_values(community.file, "room %d" % ROOM_ID, {"crowd": str(members)})
        community.start()
        links = community.lobby_links()
        frames = community.frames
        a = Client(community, "a", "demo", "demo123")
        a.env = {"ORMA_LATENCY_PROBE": str(PROBE_MS)}
        a.start()
        a.login((0, 0))
        assert members == 0 or frames.wait_line(noted_prefix("room=%d size=%d present" % (ROOM_ID, members)), 60), \
            "the crowd never arrived:\n" + frames.text()[-2000:]
        frames.skip()

        # The entry: from the server's pages until the list shows as many rows.
        lobby = a.wait_skin(LOBBY)
        a.click_link(links["room-%d" % ROOM_ID], lobby)
        listed = wait_for(lambda: frames.wait_line(noted_prefix("listed room=%d" % ROOM_ID), 0), 60, step=0.005)
        entered = time.monotonic()
        assert listed, "A never entered:\n" + a.output()
        rows = int(listed.rsplit("rows=", 1)[1])
        log("the server listed %d members to A (at %.3f on the monotonic clock)" % (rows, entered))
        shown = []

        def full():
            listing = member_list(a)
            shown.append((row_count(a, listing) if listing else 0, int((time.monotonic() - entered) * 1000)))
            return shown[-1][0] >= rows
        ready = wait_for(full, 120, step=0.02)
        ready_ms = (time.monotonic() - entered) * 1000.0
        log("A's list (rows, ms): %r" % shown)
        if ready:
            figures.put("crowd_user_list_ready_ms", ready_ms, 0)
        else:
            figures.miss("crowd_user_list_ready_ms", "the list never showed all %d rows within 120 s: %r" %
                         (rows, shown[-10:]))
        driver.screenshot(a.inspect, "bench_room_crowd")

        # S seconds of the crowd's chat: the room window's message wait, the channel's, the CPU.
        room = a.wait_skin(ROOM)
        assert room, "A shows no room window"
        latency = "latency %d" % room["hwnd"]
        started = a.inspect.ask(latency)
        assert started.get("ok"), "the client's latency probe did not start: %r" % started
        probe = Probe(a.inspect.path)
        ticks = os.sysconf("SC_CLK_TCK")
        cpu_start, wall_start = cpu_ticks(a.pid), time.monotonic()
        answers = []
        due = wall_start
        while time.monotonic() - wall_start < seconds:
            answers.append(probe.round_trip() * 1000.0)
            due += PROBE_MS / 1000.0
            time.sleep(max(0.0, due - time.monotonic()))
        wall = time.monotonic() - wall_start
        cpu_end = cpu_ticks(a.pid)
        taken = a.inspect.ask(latency)
        probe.close()
        client_alive = driver.alive(a.pid)
        cpu = (sum(cpu_end.values()) - sum(cpu_start.values())) / ticks
        for pid, used in sorted(cpu_end.items(), key=lambda kv: kv[1] - cpu_start.get(kv[0], 0), reverse=True):
            log("  %5.1f %% of a core  %6d  %s" % (100.0 * (used - cpu_start.get(pid, 0)) / ticks / wall, pid,
                                                   command_of(pid)))

        waits = taken.get("waits", []) + taken.get("pending", []) if taken.get("ok") else []
        expected = seconds * 1000.0 / PROBE_MS
        if waits:
            log("room window waits (ms): median %d, p90 %d, p99 %d, max %d over %d posts (%d still waiting, "
                "%d refused)" % (percentile(waits, 0.5), percentile(waits, 0.9), percentile(waits, 0.99), max(waits),
                                 len(waits), len(taken.get("pending", [])), taken.get("refused", 0)))
        if not taken.get("ok"):
            figures.miss("crowd_ui_latency_p99_ms", "the client gave no waits: %r" % taken)
        elif taken.get("refused"):
            figures.miss("crowd_ui_latency_p99_ms", "%d posts were refused: the room window went away" %
                         taken["refused"])
        elif len(waits) < expected / 2:
            figures.miss("crowd_ui_latency_p99_ms", "%d posts in %d s, not the %d of a post each %d ms" %
                         (len(waits), seconds, expected, PROBE_MS))
        else:
            figures.put("crowd_ui_latency_p99_ms", percentile(waits, 0.99), 0)
        log("channel answers (ms): median %.2f, p90 %.2f, p99 %.2f, max %.2f over %d" % (
            percentile(answers, 0.5), percentile(answers, 0.9), percentile(answers, 0.99), max(answers),
            len(answers)))
        figures.put("crowd_inspect_answer_p99_ms", percentile(answers, 0.99))
        if client_alive:
            figures.put("crowd_client_cpu_percent", 100.0 * cpu / wall, 1)
        else:
            figures.miss("crowd_client_cpu_percent", "the client ended during the measure")

        processes = tree_rss(a.pid) if driver.alive(a.pid) else []
        for pid, command, kib in sorted(processes, key=lambda r: -r[2]):
            log("  %7d KiB  %6d  %s" % (kib, pid, command))
        total = sum(k for _, _, k in processes)
        if total > 0:
            figures.put("crowd_rss_mb", total / 1024.0, 1)
        else:
            figures.miss("crowd_rss_mb", "the client's memory could not be read")
        for name, pane in (("public", PUBLIC_PANE), ("private", PRIVATE_PANE)):
            text = pane_text(a, pane)
            figures.put("crowd_%s_pane_lines" % name, len([line for line in text.split("\n") if line.strip()]), 0)
        listing = member_list(a)
        log("A's list holds %d rows at the end" % (row_count(a, listing) if listing else 0))
        driver.screenshot(a.inspect, "bench_room_crowd_end")
        return figures.status()
    finally:
        procs.stop_all()
        left = procs.still_running()
        if a:
            a.close()
        if community:
            community.close()
        if left:
            log("still running: %r" % left)


if __name__ == "__main__":
    status = run_under_xvfb(sys.argv)
    if status is not None:
        sys.exit(status)
    parser = argparse.ArgumentParser()
    parser.add_argument("run")
    parser.add_argument("--members", type=int, default=500)
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    driver.end_on_sigterm()
    sys.exit(main(os.path.abspath(args.run), args.members, args.seconds))
