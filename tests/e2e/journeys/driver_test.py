#!/usr/bin/env python3
"""The journeys driver's own parts, without a client: the ini reader, the fake server's log
lines, log offsets, the channel client against a socket of the test's own, the gate in front of
a server, the comparison with the skin's windows, a missing tool, the tone and the sound level, and
(given the run folder) the community a group starts, ended by pid.

  driver_test.py [RUN_FOLDER]
"""
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import driver  # noqa: E402

RUN = None  # the build's run folder (the fake server and relays), when given


class IniReader(unittest.TestCase):
    def write(self, data):
        f = tempfile.NamedTemporaryFile(delete=False, suffix=".ini")
        f.write(data)
        f.close()
        self.addCleanup(os.unlink, f.name)
        return f.name

    def test_sections_keys_and_line_ends(self):
        text = ("[AUTOCHAT-1001]\r\nContent=你好*#$bo@&*1\r\nIndexData={!3!}\r\n\r\n[ROOMFONT]\nNoRemind=1\r"
                "fbd = 0\r\n[AUTOCHAT-1001]\r\nContent=later\r\n")
        ini = driver.read_ini(self.write(b"\xff\xfe" + text.encode("utf-16-le")))
        cases = [("AUTOCHAT-1001", "Content", "你好*#$bo@&*1"), ("AUTOCHAT-1001", "IndexData", "{!3!}"),
                 ("ROOMFONT", "NoRemind", "1"), ("ROOMFONT", "fbd", "0")]
        for section, key, value in cases:
            with self.subTest(key=key):
                self.assertEqual(ini[section][key], value)

    def test_files_not_in_the_clients_form_are_refused(self):
        for data in (b"[a]\r\nb=1\r\n", "[a]\r\nb=1".encode("utf-16-be"), b"\xff\xfe[\x00a"):
            with self.subTest(data=data[:6]):
                with self.assertRaises(ValueError):
                    driver.read_ini(self.write(data))

    def test_writes_what_it_reads(self):
        path = self.write(b"")
        driver.write_ini(path, {"ROOMFONT": {"NoRemind": "1"}, "名": {"键": "值"}})
        with open(path, "rb") as f:
            self.assertEqual(f.read(2), b"\xff\xfe")
        self.assertEqual(driver.read_ini(path), {"ROOMFONT": {"NoRemind": "1"}, "名": {"键": "值"}})


class FrameLog(unittest.TestCase):
    def test_frames_and_notes(self):
        body = struct.pack("<II", 1002, 4002)
        data = struct.pack("<HHI", 0, 0x101C, 8 + len(body)) + body
        line = "t=12.000345 room#3 recv type=0x101c len=%d enc=1 hex=%s" % (len(data), data.hex())
        frame = driver.parse_frame(line)
        self.assertEqual((frame.who, frame.direction, frame.type), ("room#3", "recv", 0x101C))
        self.assertEqual((frame.u32(0), frame.u32(4)), (1002, 4002))
        self.assertTrue(driver.received(0x101C, lambda f: f.u32(4) == 4002)(line))
        self.assertFalse(driver.received(0x101C, lambda f: f.u32(4) == 4001)(line))
        self.assertFalse(driver.received(0x1010)(line))
        # A line whose length does not match its bytes is no frame.
        self.assertIsNone(driver.parse_frame(line.replace("len=%d" % len(data), "len=99")))
        note = "t=1.000000 room#2 note enter=ok room=4001"
        self.assertEqual(driver.parse_note(note), ("room#2", "enter=ok room=4001"))
        self.assertTrue(driver.noted("enter=ok room=4001")(note))
        self.assertFalse(driver.noted("enter=ok room=400")(note))
        self.assertFalse(driver.noted("room=4001")(line))


class LogOffsets(unittest.TestCase):
    def test_a_match_consumes_the_lines_up_to_it_and_leaves_the_rest(self):
        f = tempfile.NamedTemporaryFile("w", delete=False)
        self.addCleanup(os.unlink, f.name)
        f.write("old\n")
        f.flush()
        log = driver.LogReader(f.name)
        log.skip()
        f.write("one\ntwo\nthree\npart")
        f.flush()
        self.assertEqual(log.wait_line(lambda l: l.startswith("t"), 0), "two")
        self.assertIsNone(log.wait_line(lambda l: l == "one", 0))
        self.assertIsNone(log.wait_line(lambda l: l == "part", 0))  # not a whole line yet
        f.write("ial\n")
        f.close()
        self.assertEqual(log.new_lines(), ["three", "partial"])
        self.assertEqual(log.new_lines(), [])


class ChannelClient(unittest.TestCase):
    """A socket of the test's own answers as the client's channel does."""

    def setUp(self):
        self.dir = driver.private_folder("orma-driver-test-")
        self.addCleanup(lambda: shutil.rmtree(self.dir, ignore_errors=True))
        self.path = os.path.join(self.dir, "s")
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(self.path)
        self.server.listen(4)
        self.addCleanup(self.server.close)
        self.requests = []
        self.answers = {}
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                conn, _ = self.server.accept()
            except OSError:
                return
            with conn:
                pending, closing = b"", False
                while not closing:
                    chunk = conn.recv(4096)
                    if not chunk:
                        break
                    pending += chunk
                    while b"\n" in pending:
                        line, pending = pending.split(b"\n", 1)
                        request = line.decode("utf-8")
                        self.requests.append(request)
                        answer = self.answers.get(request.split(" ")[0], {"ok": False, "error": "unknown"})
                        if answer == "close":
                            closing = True  # the peer goes mid-answer
                            break
                        # Sent in two pieces: the client reads up to the line's end.
                        text = (json.dumps(answer, ensure_ascii=False) + "\n").encode("utf-8")
                        conn.sendall(text[:5])
                        conn.sendall(text[5:])

    def test_requests_and_answers(self):
        windows = [{"hwnd": 7, "parent": 0, "class": "F", "skin": 1000, "id": 0, "text": "框", "visible": True,
                    "enabled": True, "rect": [0, 0, 800, 560]},
                   {"hwnd": 8, "parent": 7, "class": "L", "skin": 1001, "id": 1, "text": "", "visible": True,
                    "enabled": True, "rect": [1, 1, 799, 559]},
                   {"hwnd": 9, "parent": 8, "class": "B", "skin": 0, "id": 1008, "text": "线路", "visible": True,
                    "enabled": True, "rect": [10, 20, 60, 40]},
                   {"hwnd": 10, "parent": 0, "class": "W", "skin": 1224, "id": 0, "text": "", "visible": False,
                    "enabled": True, "rect": [0, 0, 1, 1]},
                   {"hwnd": 11, "parent": 10, "class": "X", "skin": 1226, "id": 0, "text": "", "visible": True,
                    "enabled": True, "rect": [0, 0, 1, 1]}]
        self.answers = {"tree": {"ok": True, "windows": windows}, "link": {"ok": True, "rect": [1, 2, 3, 4]},
                        "chat": {"ok": True, "text": "大家好\n"}, "shot": {"ok": True}}
        channel = driver.Inspect(self.path)
        self.addCleanup(channel.close)
        tree = channel.tree()
        self.assertEqual(tree.skins_shown(), {1000, 1001})  # a child of a hidden window is not shown
        self.assertEqual(tree.control(7, 1008)["text"], "线路")
        self.assertEqual(driver.centre(tree.control(7, 1008)["rect"]), (35, 30))
        self.assertEqual(channel.link(8, "tolvcb://a b&c"), [1, 2, 3, 4])
        self.assertEqual(channel.chat(8), "大家好\n")
        self.assertEqual(self.requests[-2:], ["link 8 tolvcb://a b&c", "chat 8"])
        self.answers["link"] = {"ok": False, "error": "no element"}
        self.assertIsNone(channel.link(8, "x"))
        del self.answers["shot"]
        with self.assertRaises(driver.ChannelError):
            channel.shot("/nowhere")

    def test_a_closed_connection_is_made_again_once(self):
        self.answers = {"tree": "close"}
        channel = driver.Inspect(self.path)
        self.addCleanup(channel.close)
        with self.assertRaises(ConnectionError):
            channel.ask("tree")
        self.assertEqual(self.requests, ["tree", "tree"])
        self.assertFalse(channel.ready())
        self.answers = {"tree": {"ok": True, "windows": []}}
        self.assertTrue(channel.ready())


class GateInFront(unittest.TestCase):
    def test_holds_new_connections_while_closed_and_passes_bytes_both_ways(self):
        server = socket.socket()
        server.bind(("127.0.0.1", 0))
        server.listen(1)
        self.addCleanup(server.close)
        gate = driver.Gate(server.getsockname()[1])
        self.addCleanup(gate.close)
        gate.close_gate()
        client = socket.create_connection(("127.0.0.1", gate.port))
        self.addCleanup(client.close)
        client.sendall(b"hello")
        self.assertTrue(driver.wait_for(lambda: gate.held == 1, 10))
        server.settimeout(0.2)
        with self.assertRaises(socket.timeout):
            server.accept()
        gate.open_gate()
        server.settimeout(10)
        conn, _ = server.accept()
        self.addCleanup(conn.close)
        self.assertEqual(conn.recv(5), b"hello")
        conn.sendall(b"back")
        client.settimeout(10)
        self.assertEqual(client.recv(4), b"back")


class EveryWindow(unittest.TestCase):
    def test_the_skins_windows_without_the_gallery(self):
        windows = driver.skin_windows()
        self.assertEqual(windows[1000], "CMainFrame")
        self.assertEqual(windows[1224], "CWndChangeLine")
        self.assertNotIn("CSkinBaseWnd", windows.values())  # the gallery's windows
        self.assertEqual(len(windows), 36)

    def test_missing_lists_the_unseen_in_id_order(self):
        windows = driver.skin_windows()
        seen = set(windows) - {1224, 1058}
        self.assertEqual(driver.missing_windows(seen, windows), [(1058, "CWndUserInformation"),
                                                                 (1224, "CWndChangeLine")])
        self.assertEqual(driver.missing_windows(set(windows) | {99999}, windows), [])

    def test_groups_record_and_all_seen_joins_them(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(lambda: shutil.rmtree(folder))
        old = driver.SEEN_SKINS
        driver.SEEN_SKINS = folder
        self.addCleanup(setattr, driver, "SEEN_SKINS", old)
        driver.record_seen("j1", {1077, 1178})
        driver.record_seen("j1", {1000})
        driver.record_seen("j2_j3", {1001, 1077})
        self.assertEqual(driver.all_seen(), {1000, 1001, 1077, 1178})
        # A group's new run starts its own list again; the others' stay.
        old_group = driver.GROUP
        self.addCleanup(setattr, driver, "GROUP", old_group)
        driver.start_group("j1")
        self.assertEqual(driver.all_seen(), {1001, 1077})


class MissingTools(unittest.TestCase):
    """A group run on a machine without one of its tools fails at once, naming the tool: a bare
    group and the group under a window manager (which needs openbox, wmctrl and the X tools too)."""

    def test_each_missing_tool_fails_the_group_by_name(self):
        here = os.path.dirname(os.path.abspath(__file__))
        groups = (("j2_j3_lobby_entering.py", driver.TOOLS), ("wm_openbox_room.py", driver.WM_TOOLS))
        for script, tools in groups:
            for missing in tools:
                with self.subTest(group=script, missing=missing):
                    self.check_missing(here, script, tools, missing)

    def check_missing(self, here, script, tools, missing):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        for tool in tools:
            if tool != missing:
                os.symlink("/bin/true", os.path.join(folder, tool))
        env = {k: v for k, v in os.environ.items() if k != driver.UNDER_XVFB}
        env["PATH"] = folder
        p = subprocess.run([sys.executable, os.path.join(here, script), folder], env=env, capture_output=True,
                           text=True, timeout=60)
        self.assertNotEqual(p.returncode, 0)
        self.assertEqual(p.stderr.strip().splitlines(),
                         ["missing tool: %s (the journeys need it; tools/install-deps.sh installs it)" % missing])


class CommunityStarted(unittest.TestCase):
    """The community a group starts (relays, fake server, web fixture), talked to as a group does
    and ended by pid."""

    def setUp(self):
        if RUN is None:
            self.skipTest("needs the run folder")

    def test_control_input_gate_and_lobby_links_then_nothing_left(self):
        procs = driver.Processes()
        community = driver.Community(RUN, procs, "driver-test")
        try:
            community.start()
            self.assertEqual(sorted(name for name, _ in procs.started),
                             ["audio_relay", "community_web", "fake_server", "media_relay"])
            # The control input answers each command: a member who is not connected is no target.
            self.assertFalse(community.control("event @424242 kick room=4001 user=424242 reason=1"))
            self.assertFalse(community.control("nonsense"))
            # A connection through the gate reaches the room server, which greets it.
            frames = community.frames
            frames.skip()
            with socket.create_connection(("127.0.0.1", community.gate.port), 10):
                self.assertTrue(frames.wait_line(lambda l: driver.parse_frame(l) is not None and
                                                 driver.parse_frame(l).direction == "send", 20), frames.text())
            # The room links point at the gate, so the lobby enters rooms through it.
            links = community.lobby_links()
            self.assertTrue(links["room-4001"].startswith("tolvcb://"))
            self.assertTrue(links["nav-flash"].startswith("flashgame://"))
            self.assertEqual(community.sections["community"]["room_port"], str(community.gate.port))
        finally:
            procs.stop_all()
            community.close()
        self.assertEqual(procs.still_running(), [])


class PageLinks(unittest.TestCase):
    def test_hrefs_as_the_dom_holds_them(self):
        body = '<p><a id="room-1" href="tolvcb://a&amp;b=&quot;">x</a></p><p><a id="nav" href="flashgame://Zg==">y</a>'
        self.assertEqual(driver.page_links(body), {"room-1": 'tolvcb://a&b="', "nav": "flashgame://Zg=="})


class ToneAndLevel(unittest.TestCase):
    """The tone a journey plays into a member's microphone, read back by the standard library's
    WAV reader: at its pitch (and nowhere near another), and swelling, so a meter fed by it moves."""

    def test_the_tone_is_at_its_pitch_and_swells(self):
        import array
        import wave
        with tempfile.TemporaryDirectory() as folder:
            path = driver.write_tone(os.path.join(folder, "tone.wav"), 2, 1000)
            with wave.open(path, "rb") as w:
                self.assertEqual((w.getnchannels(), w.getsampwidth(), w.getframerate()), (1, 2, driver.SOUND_RATE))
                samples = array.array("h", w.readframes(w.getnframes()))
        if sys.byteorder != "little":
            samples.byteswap()
        self.assertEqual(len(samples), 2 * driver.SOUND_RATE)
        second = samples[:driver.SOUND_RATE]
        self.assertGreater(driver.share_at(second, 1000), 0.8)
        for other in (700, 1500):
            self.assertLess(driver.share_at(second, other), 0.01, other)
        # Quiet at the start of a swell, loud in its middle (0.75 s into 1.5 s).
        tenth = driver.SOUND_RATE // 10
        quiet = driver.sound_level(samples[:tenth])
        loud = driver.sound_level(samples[int(0.7 * driver.SOUND_RATE):int(0.7 * driver.SOUND_RATE) + tenth])
        self.assertGreater(loud, 4 * quiet)
        self.assertEqual(driver.sound_level(array.array("h", [0] * tenth)), 0.0)
        self.assertEqual(driver.share_at(array.array("h", [0] * tenth), 1000), 0.0)


if __name__ == "__main__":
    if len(sys.argv) > 1 and os.path.isdir(sys.argv[1]):
        RUN = os.path.abspath(sys.argv.pop(1))
    unittest.main()
