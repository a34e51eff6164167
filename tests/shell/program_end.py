#!/usr/bin/env python3
"""A window test program ends with what it started: the processes its cases left running (a
browser engine's zygote and renderer, say) end with it, so its output closes when it ends and the
test runner, which reads that output to its end, is not held until the test's timeout.

  program_end.py PROGRAM

PROGRAM's one case starts a child and a child of the child, prints "started <child> <grandchild>"
and passes. Its output must close within a bound of seconds after it ends, with status 0, and the
two processes must be gone (or dead, waiting to be reaped).
"""
import os
import re
import select
import signal
import subprocess
import sys
import time
import unittest

PROGRAM = None
BOUND_S = 60


def running(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            state = stat.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return False
    return state not in ("Z", "X")


class ProgramEnd(unittest.TestCase):
    def test_the_processes_a_case_left_end_with_the_program(self):
        process = subprocess.Popen([PROGRAM], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        out = b""
        closed = False
        deadline = time.monotonic() + BOUND_S
        while time.monotonic() < deadline:
            ready, _, _ = select.select([process.stdout], [], [], deadline - time.monotonic())
            if not ready:
                break
            chunk = os.read(process.stdout.fileno(), 65536)
            if not chunk:
                closed = True
                break
            out += chunk
        text = out.decode("utf-8", "replace")
        started = [int(n) for n in re.findall(r"started (\d+) (\d+)", text)[0]] if "started " in text else []
        try:
            self.assertTrue(closed, "the program's output stayed open %d s: what its case started outlived "
                            "it\n%s" % (BOUND_S, text))
            self.assertEqual(process.wait(timeout=BOUND_S), 0, text)
            self.assertIn("[  PASSED  ] 1 test", text)
            self.assertEqual(len(started), 2, text)
            for pid in started:
                self.assertFalse(running(pid), "process %d still runs" % pid)
        finally:
            for pid in started:
                if running(pid):
                    os.kill(pid, signal.SIGKILL)
            if process.poll() is None:
                process.kill()
            process.wait()
            process.stdout.close()


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
