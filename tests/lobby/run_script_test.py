#!/usr/bin/env python3
"""The run command (tools/run.sh --no-build) in a private tree: the repository's tools and tests
linked in, a run folder of its own with the real fake server and media relay and a stand-in
client, free ports of its own. So several runs never meet, and the client's ending is chosen by
the test.

  run_script_test.py FAKE_SERVER MEDIA_RELAY
"""
import os
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.abspath(os.path.join(HERE, "..", ".."))
CODEC = os.path.join(TOP, "tests", "fixtures", "userdat", "userdat.py")
FAKE_SERVER = MEDIA_RELAY = None

# The stand-in client: says where it runs and ends as ORMA_TEST_CLIENT says.
CLIENT = """#!/usr/bin/env bash
rm -f client-pack.db client.info
cp resource/config.db client-pack.db
echo "$$ $(pwd)" > client.info
case "${ORMA_TEST_CLIENT:-exit0}" in
  exit*) exit "${ORMA_TEST_CLIENT#exit}" ;;
  wait) exec sleep 300 ;;
  kill) kill -KILL $$ ;;
esac
"""

FAILING_SERVER = """#!/usr/bin/env bash
echo "cannot listen: no such luck" >&2
exit 1
"""


def free_port(kind=socket.SOCK_STREAM):
    with socket.socket(socket.AF_INET, kind) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie no longer runs.
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class Tree:
    def __init__(self, failing=None):
        self.failing = failing
        self.dir = tempfile.TemporaryDirectory(prefix="orma-run-")
        self.top = self.dir.name
        os.symlink(os.path.join(TOP, "tools"), os.path.join(self.top, "tools"))
        os.symlink(os.path.join(TOP, "tests"), os.path.join(self.top, "tests"))
        self.run = os.path.join(self.top, "build", "run")
        os.makedirs(self.run)
        for name, target in (("orma_fake_server", FAKE_SERVER), ("orma_media_relay", MEDIA_RELAY)):
            path = os.path.join(self.run, name)
            if name == failing:
                self.write(name, FAILING_SERVER, 0o755)
            else:
                os.symlink(target, path)
        self.write("orma", CLIENT, 0o755)
        self.pick_ports()

    def pick_ports(self):
        self.ports = {"ORMA_LOGIN_PORT": free_port(), "ORMA_ROOM_PORT": free_port(),
                      "ORMA_MEDIA_PORT": free_port(socket.SOCK_DGRAM),
                      "ORMA_AUDIO_PORT": free_port(socket.SOCK_DGRAM), "ORMA_WEB_PORT": free_port()}

    def lost_a_port(self, err):
        """Whether the script stopped because a port picked free was taken before it bound it:
        the kernel hands the same ports to the connections other programs open meanwhile."""
        return "is in use: set" in err or (self.failing is None and " did not start " in err)

    def write(self, rel, text, mode=0o644):
        path = os.path.join(self.run, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, mode)
        return path

    def env(self, client="exit0", display=True):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update({k: str(v) for k, v in self.ports.items()})
        env["ORMA_TEST_CLIENT"] = client
        if display:
            env["DISPLAY"] = ":99"  # the stand-in client never opens it
        return env

    def start(self, *args, client="exit0", display=True):
        return subprocess.Popen(["bash", os.path.join(self.top, "tools", "run.sh"), "--no-build"] + list(args),
                                env=self.env(client, display), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True, start_new_session=True)

    def run_script(self, *args, client="exit0", display=True, fresh_ports=True):
        """Runs the script to its end. With fresh_ports, a run that lost one of its ports to
        another program before binding it is made again on new ones."""
        for attempt in range(3):
            p = self.start(*args, client=client, display=display)
            out, err = p.communicate(timeout=120)
            if not (fresh_ports and p.returncode != 0 and self.lost_a_port(err)) or attempt == 2:
                return p.returncode, out, err
            self.pick_ports()

    def start_client(self, *args, client="wait"):
        """Starts the script and waits until its client runs: (process, client pid). A start
        that lost one of its ports is made again on new ones."""
        for attempt in range(3):
            p = self.start(*args, client=client)
            info = self.client_info(process=p)
            if info:
                return p, info[0]
            out, err = p.communicate(timeout=60)
            if attempt == 2 or not self.lost_a_port(err):
                raise AssertionError("the client never started (status %s):\n%s%s" % (p.returncode, out, err))
            self.pick_ports()

    def client_info(self, timeout=60, process=None):
        """The client's pid and folder once it runs; None if `process` (the script) ended first."""
        path = os.path.join(self.run, "client.info")
        end = time.time() + timeout
        while True:
            # The script's end is read before the file: a client that wrote it and ended at once
            # is still found.
            ended = process is not None and process.poll() is not None
            if os.path.exists(path):
                with open(path) as f:
                    text = f.read().split()
                if len(text) == 2:
                    return int(text[0]), text[1]
            if ended:
                return None
            if time.time() >= end:
                raise AssertionError("the client never started")
            time.sleep(0.05)

    def close(self):
        self.dir.cleanup()


def started_pids(out):
    """The pids the script says it started ("started NAME (pid N)")."""
    pids = {}
    for line in out.splitlines():
        if line.startswith("started "):
            pids[line.split()[1]] = int(line.rsplit("pid ", 1)[1].rstrip(")"))
    return pids


class RunScriptTest(unittest.TestCase):
    def setUp(self):
        self.tree = None

    def tearDown(self):
        if self.tree:
            self.tree.close()

    def assertAllStopped(self, pids):
        for name, pid in pids.items():
            self.assertFalse(alive(pid), "%s (pid %d) still runs" % (name, pid))

    def test_no_display_starts_nothing(self):
        self.tree = Tree()
        rc, out, err = self.tree.run_script(display=False)
        self.assertEqual(rc, 1)
        self.assertEqual(err.strip(), "no display: try xvfb-run -a bash tools/run.sh")
        self.assertEqual(started_pids(out), {})
        self.assertFalse(os.path.exists(os.path.join(self.tree.run, "community")))
        self.assertFalse(os.path.exists(os.path.join(self.tree.run, "client.info")))

    def test_a_busy_port_stops_it_before_anything_starts(self):
        for var, kind in (("ORMA_LOGIN_PORT", socket.SOCK_STREAM), ("ORMA_ROOM_PORT", socket.SOCK_STREAM),
                          ("ORMA_MEDIA_PORT", socket.SOCK_DGRAM), ("ORMA_AUDIO_PORT", socket.SOCK_DGRAM),
                          ("ORMA_WEB_PORT", socket.SOCK_STREAM)):
            with self.subTest(var=var):
                tree = Tree()
                try:
                    with socket.socket(socket.AF_INET, kind) as busy:
                        busy.bind(("127.0.0.1", 0))
                        if kind == socket.SOCK_STREAM:
                            busy.listen(1)
                        tree.ports[var] = busy.getsockname()[1]
                        rc, out, err = tree.run_script(fresh_ports=False)
                    self.assertEqual(rc, 1)
                    self.assertIn("port %d" % tree.ports[var], err)
                    self.assertIn(var, err)
                    self.assertEqual(started_pids(out), {})
                    self.assertFalse(os.path.exists(os.path.join(tree.run, "client.info")))
                finally:
                    tree.close()
        tree = Tree()
        try:
            tree.ports["ORMA_WEB_PORT"] = "70000"
            rc, _, err = tree.run_script(fresh_ports=False)
            self.assertEqual((rc, "ORMA_WEB_PORT=70000" in err), (1, True))
        finally:
            tree.close()

    def test_first_start_saves_the_demo_account_and_the_community_is_written(self):
        self.tree = Tree()
        rc, out, err = self.tree.run_script(client="exit3")
        self.assertEqual(rc, 3, err)
        pids = started_pids(out)
        self.assertEqual(sorted(pids), ["audio_relay", "community_web", "fake_server", "media_relay"])
        self.assertAllStopped(pids)
        self.assertIn("first start: account demo, password demo123", out)
        self.assertIn("community logs: %s/community" % self.tree.run, out)
        # The client ran from the run folder.
        _, cwd = self.tree.client_info(timeout=0)
        self.assertEqual(os.path.realpath(cwd), os.path.realpath(self.tree.run))
        # user.dat through the independent codec: demo, its password remembered.
        user_dat = os.path.join(self.tree.run, "user.dat")
        self.assertEqual(os.stat(user_dat).st_mode & 0o777, 0o600)
        lines = subprocess.run([sys.executable, CODEC, "read", user_dat], capture_output=True, text=True,
                               check=True).stdout.splitlines()
        self.assertIn("remember 1", lines)
        self.assertIn("account 0 " + b"demo".hex(), lines)
        self.assertIn("password 0 " + b"demo123".hex().ljust(64, "0"), lines)
        # The community file and the resource pack carry this run's ports.
        with open(os.path.join(self.tree.run, "fake_community.conf"), encoding="utf-8") as f:
            community = f.read()
        self.assertIn("web_port = %d" % self.tree.ports["ORMA_WEB_PORT"], community)
        self.assertIn("v1127.0.0.1:%d;" % self.tree.ports["ORMA_MEDIA_PORT"], community)
        # Video and sound go through a relay each.
        self.assertIn("a1127.0.0.1:%d;" % self.tree.ports["ORMA_AUDIO_PORT"], community)
        self.assertNotIn("a1127.0.0.1:%d;" % self.tree.ports["ORMA_MEDIA_PORT"], community)
        # The pack as the client found it.
        db = sqlite3.connect(os.path.join(self.tree.run, "client-pack.db"))
        config = dict(db.execute("SELECT * FROM config"))
        settings = dict(db.execute("SELECT * FROM client_settings"))
        lines_table = list(db.execute("SELECT * FROM server_lines WHERE entry = 0"))
        db.close()
        web = "http://127.0.0.1:%d" % self.tree.ports["ORMA_WEB_PORT"]
        self.assertEqual(config["REGISTER"], web + "/register.htm?from=client")
        self.assertEqual(config["DOUBLELINE_INDETIFY_URL"], web + "/line.htm")
        self.assertEqual(config["UPDATE_CONFIG_XML_URL"], web + "/update")
        self.assertEqual(str(settings["login_port"]), str(self.tree.ports["ORMA_LOGIN_PORT"]))
        self.assertEqual(settings["login_addresses"], "127.0.0.1;")
        self.assertEqual(len(settings["updater_md5"]), 32)
        self.assertEqual(sorted(r[1] for r in lines_table), [0, 1])
        self.assertTrue(all(r[4] == self.tree.ports["ORMA_LOGIN_PORT"] for r in lines_table))
        # Afterwards the run folder holds the generated default pack again.
        db = sqlite3.connect(os.path.join(self.tree.run, "resource", "config.db"))
        register = db.execute("SELECT value FROM config WHERE key = 'REGISTER'").fetchone()[0]
        db.close()
        self.assertFalse(register.startswith(web), register)

        # A second start keeps the saved accounts.
        with open(user_dat, "ab") as f:
            f.write(b"marker")
        rc, out, _ = self.tree.run_script()
        self.assertEqual(rc, 0)
        self.assertNotIn("first start", out)
        self.assertTrue(open(user_dat, "rb").read().endswith(b"marker"))

    def test_the_servers_are_stopped_however_the_client_ends(self):
        # (client behaviour, signal to the script once the client runs, expected status)
        rows = [
            ("exit0", None, 0),
            ("exit7", None, 7),
            ("kill", None, 128 + signal.SIGKILL),
            ("wait", signal.SIGTERM, 143),
            ("wait", signal.SIGINT, 130),
            ("wait", signal.SIGHUP, 129),
        ]
        for client, sig, expected in rows:
            with self.subTest(client=client, signal=sig):
                tree = Tree()
                try:
                    p, client_pid = tree.start_client(client=client)
                    if sig is not None:
                        # The fake server keeps serving with its standard input at an end.
                        with socket.create_connection(("127.0.0.1", tree.ports["ORMA_LOGIN_PORT"]), timeout=10) as s:
                            self.assertTrue(s.recv(2), "no greeting from the login server")
                        os.kill(p.pid, sig)
                    out, err = p.communicate(timeout=60)
                    self.assertEqual(p.returncode, expected, err)
                    pids = started_pids(out)
                    self.assertEqual(len(pids), 4)
                    pids["client"] = client_pid
                    self.assertAllStopped(pids)
                    self.assertIn("community logs:", out)
                finally:
                    tree.close()

    def test_a_server_that_does_not_start_stops_the_others(self):
        self.tree = Tree(failing="orma_fake_server")
        rc, out, err = self.tree.run_script()
        self.assertEqual(rc, 1)
        self.assertIn("fake_server did not start", err)
        self.assertIn("cannot listen: no such luck", err)  # the log's tail
        pids = started_pids(out)
        self.assertEqual(sorted(pids), ["audio_relay", "fake_server", "media_relay"])
        self.assertAllStopped(pids)
        self.assertFalse(os.path.exists(os.path.join(self.tree.run, "client.info")))

    def test_fresh_deletes_settings_accounts_database_and_downloads(self):
        self.tree = Tree()
        state = ["usersetting.ini", "user.dat", "omlocal.db", "OMupdate.exe", "webnavigate.xml",
                 "skins/ui/loginlogo.gif"]
        for rel in state + ["keep.txt"]:
            self.tree.write(rel, "old")
        rc, out, err = self.tree.run_script("--fresh")
        self.assertEqual(rc, 0, err)
        for rel in state:
            if rel != "user.dat":
                self.assertFalse(os.path.exists(os.path.join(self.tree.run, rel)), rel)
        self.assertTrue(os.path.exists(os.path.join(self.tree.run, "keep.txt")))
        # user.dat is the first start's again, and the generated skin is back.
        self.assertIn("first start: account demo", out)
        self.assertEqual(os.path.getsize(os.path.join(self.tree.run, "user.dat")), 980)
        self.assertTrue(os.path.exists(os.path.join(self.tree.run, "Skins", "Orma", "main.skin")))

    def test_second_client_beside_a_running_community(self):
        self.tree = Tree()
        # Without a first run there is nothing to join.
        rc, out, err = self.tree.run_script("--second")
        self.assertEqual(rc, 1)
        self.assertIn("start the community with bash tools/run.sh first", err)
        second = os.path.join(self.tree.top, "build", "run-second")
        self.assertFalse(os.path.exists(second))

        first, first_pid = self.tree.start_client(client="wait")
        try:
            first_dat = open(os.path.join(self.tree.run, "user.dat"), "rb").read()
            rc, out, err = self.tree.run_script("--second", client="exit5")
            self.assertEqual(rc, 5, err)
            self.assertIn("first start of the second client: account demo2, password demo456", out)
            self.assertEqual(started_pids(out), {}, "the second client starts no servers")
            # It ran from its own folder, with its own saved account and the community's pack.
            with open(os.path.join(second, "client.info")) as f:
                _, cwd = f.read().split()
            self.assertEqual(os.path.realpath(cwd), os.path.realpath(second))
            lines = subprocess.run([sys.executable, CODEC, "read", os.path.join(second, "user.dat")],
                                   capture_output=True, text=True, check=True).stdout.splitlines()
            self.assertIn("account 0 " + b"demo2".hex(), lines)
            self.assertIn("password 0 " + b"demo456".hex().ljust(64, "0"), lines)
            db = sqlite3.connect(os.path.join(second, "client-pack.db"))
            settings = dict(db.execute("SELECT * FROM client_settings"))
            db.close()
            self.assertEqual(str(settings["login_port"]), str(self.tree.ports["ORMA_LOGIN_PORT"]))
            # The first member's files are untouched and the first client still runs.
            self.assertEqual(open(os.path.join(self.tree.run, "user.dat"), "rb").read(), first_dat)
            self.assertTrue(alive(first_pid))
            self.assertFalse(os.path.exists(os.path.join(second, "community")))
            # A second start keeps the second member's saved account.
            rc, out, err = self.tree.run_script("--second")
            self.assertEqual(rc, 0, err)
            self.assertNotIn("first start", out)
        finally:
            os.kill(first.pid, signal.SIGTERM)
            first.communicate(timeout=60)
        self.assertFalse(alive(first_pid))


if __name__ == "__main__":
    FAKE_SERVER, MEDIA_RELAY = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
