#!/usr/bin/env python3
"""tools/bench_table.py, the table the bench command ends with, run as the command runs it on a
goals file and a figures file: every goal gets a row, and nothing that was not measured reads as
held."""
import os
import subprocess
import sys
import tempfile
import unittest

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "bench_table.py")

GOALS = """\
# a comment
ready_ms              <   1000   # the reason stays beside the goal
ratio                 >=  1.0
growth_percent_*      <   5
pictures_*            >=  0.8 x pictures_free_*
"""


def run(figures, failed=()):
    """(exit status, {figure: (value, goal, holds)}, the text printed)."""
    with tempfile.TemporaryDirectory() as folder:
        goals_path = os.path.join(folder, "goals.txt")
        figures_path = os.path.join(folder, "figures.txt")
        with open(goals_path, "w") as f:
            f.write(GOALS)
        with open(figures_path, "w") as f:
            f.write(figures)
        p = subprocess.run([sys.executable, TABLE, goals_path, figures_path] + list(failed), capture_output=True,
                           text=True)
    rows = {}
    for line in p.stdout.splitlines()[1:]:
        if not line.strip():
            break
        name, value, rest = line.split(None, 2)
        goal, _, holds = rest.partition("  ")
        rows[name] = (value, goal.strip(), holds.strip())
    return p.returncode, rows, p.stdout


class BenchTableTest(unittest.TestCase):
    def test_each_goal_has_a_row_and_what_was_not_measured_never_holds(self):
        cases = [
            # (figures printed, {figure: holds}, exit status)
            ("ready_ms 20\nratio 1.2\ngrowth_percent_a 1\npictures_free_a 10\npictures_a 9\n",
             {"ready_ms": "yes", "ratio": "yes", "growth_percent_a": "yes", "pictures_a": "yes"}, 0),
            ("ready_ms 2000\nratio 0.5\ngrowth_percent_a 1\ngrowth_percent_b 7\npictures_free_a 10\npictures_a 7\n",
             {"ready_ms": "NO", "ratio": "NO", "growth_percent_a": "yes", "growth_percent_b": "NO",
              "pictures_a": "NO"}, 1),
            # A benchmark that could not measure prints nothing: the goal's row says so.
            ("ratio 1.2\ngrowth_percent_a 1\npictures_free_a 10\npictures_a 9\n",
             {"ready_ms": "not measured", "ratio": "yes"}, 1),
            ("ready_ms 20\nratio 1.2\npictures_free_a 10\npictures_a 9\n",
             {"growth_percent_*": "not measured"}, 1),
            # Whatever is not a finite number is not a measurement, nor is a time below zero (a
            # benchmark's "none"); a percentage may be.
            ("ready_ms nan\nratio inf\ngrowth_percent_a -3\npictures_free_a 10\npictures_a 9\n",
             {"ready_ms": "not measured", "ratio": "not measured", "growth_percent_a": "yes"}, 1),
            ("ready_ms -1\nratio 1.2\ngrowth_percent_a 1\npictures_free_a 10\npictures_a 9\n",
             {"ready_ms": "not measured"}, 1),
            # A goal against another figure of the run holds nothing without that figure, nor
            # against one of 0 (none seen).
            ("ready_ms 20\nratio 1.2\ngrowth_percent_a 1\npictures_a 0\n",
             {"pictures_a": "not measured (no pictures_free_a)"}, 1),
            ("ready_ms 20\nratio 1.2\ngrowth_percent_a 1\npictures_free_a 0\npictures_a 0\n",
             {"pictures_a": "not measured (pictures_free_a is 0)"}, 1),
        ]
        for figures, verdicts, status in cases:
            code, rows, text = run(figures)
            self.assertEqual(code, status, text)
            for name, holds in verdicts.items():
                self.assertIn(name, rows, text)
                self.assertEqual(rows[name][2], holds, text)

    def test_figures_without_a_goal_are_shown_and_a_failed_benchmark_fails_the_run(self):
        figures = "ready_ms 20\nratio 1.2\ngrowth_percent_a 1\npictures_free_a 10\npictures_a 9\nextra_count 4\n" \
                  "# a note, not a figure\n"
        code, rows, text = run(figures)
        self.assertEqual(code, 0, text)
        self.assertEqual(rows["extra_count"], ("4", "-", ""))
        self.assertNotIn("#", rows)
        self.assertTrue(text.rstrip().endswith("# a note, not a figure"), text)
        code, rows, text = run(figures, ["crowd"])
        self.assertEqual(code, 1, text)
        self.assertIn("benchmarks that failed: crowd", text)


if __name__ == "__main__":
    unittest.main()
