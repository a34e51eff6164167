"""What the end-to-end benchmarks share for their figures (a module, not a benchmark).

A figure is printed as a `name value` line on stdout once it was measured. One that could not be
measured is never printed as a value: it is named on stderr with the reason, and the benchmark
then exits 1, so the bench command's table shows it as not measured. A note (a line starting with
"# ") goes with the figures for the reader and counts for nothing.
"""
import math
import sys


class Figures:
    def __init__(self):
        self.unmeasured = []

    def put(self, name, value, digits=2):
        if value is None or not math.isfinite(value):
            self.miss(name, "no value")
            return
        print("%s %.*f" % (name, digits, value), flush=True)

    def miss(self, name, why):
        print("%s: not measured: %s" % (name, why), file=sys.stderr, flush=True)
        self.unmeasured.append(name)

    @staticmethod
    def note(text):
        print("# " + " ".join(text.split()), flush=True)

    def status(self):
        return 1 if self.unmeasured else 0
