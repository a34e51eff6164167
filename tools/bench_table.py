#!/usr/bin/env python3
"""Prints the figures of a benchmark run against their goals.

  bench_table.py GOALS FIGURES [FAILED_BENCHMARK...]

FIGURES holds `name value` lines (as the benchmarks print them; lines starting with '#' are
notes). Prints one row per goal, in the order of GOALS, with the figures that answer it (a goal
"name_*" has one row per member's figure): the value, the goal and whether it holds. A goal no
figure answered, a value that is not a finite number, a negative time, size or rate, and a goal
against another figure of the run that is missing or 0 (none seen) read "not measured": a
benchmark that could not measure a figure prints none, and nothing unmeasured ever reads as held.
Then the figures without a goal, the benchmarks that failed and the benchmarks' notes. Exits 1
when a goal is missed or not measured or a benchmark failed.
"""
import math
import operator
import sys

COMPARE = {"<": operator.lt, "<=": operator.le, ">": operator.gt, ">=": operator.ge, "==": operator.eq}
NOT_MEASURED = "not measured"
# Figures of these units cannot be below zero: such a value is a benchmark's "none", not a figure.
NEVER_NEGATIVE = ("_ms", "_us", "_ns", "_s", "_mb", "_per_s", "_per_second", "_fps")


def read_goals(path):
    goals = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if len(words) not in (3, 5) or words[1] not in COMPARE or (len(words) == 5 and words[3] != "x"):
                sys.exit("%s:%d: not a goal: %s" % (path, number, line.strip()))
            try:
                bound = float(words[2])
            except ValueError:
                sys.exit("%s:%d: not a number: %s" % (path, number, words[2]))
            if any(g[0] == words[0] for g in goals):
                sys.exit("%s:%d: a second goal for %s" % (path, number, words[0]))
            goals.append((words[0], words[1], bound, words[4] if len(words) == 5 else None))
    return goals


def read_figures(path):
    """[(name, value)] in the order printed; a value that is not a number is kept as NaN."""
    figures = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            words = line.split()
            if len(words) != 2 or words[0].startswith("#"):
                continue
            try:
                value = float(words[1])
            except ValueError:
                value = math.nan
            figures.append((words[0], value))
    return figures


def read_notes(path):
    """The benchmarks' notes ("# ..." lines), in the order printed."""
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line.rstrip("\n") for line in f if line.startswith("# ")]


def member_of(name, pattern):
    """The member suffix when `name` is one of the pattern's figures ("name_*"), else None."""
    if not pattern.endswith("_*"):
        return "" if name == pattern else None
    stem = pattern[:-1]
    rest = name[len(stem):]
    return rest if name.startswith(stem) and rest and "_" not in rest else None


def number(value):
    return ("%.3f" % value).rstrip("0").rstrip(".") if math.isfinite(value) else "-"


def judge(goal, member, value, values):
    """(goal text, verdict) of one figure."""
    pattern, op, bound, other = goal
    text = "%s %s" % (op, number(bound))
    if other:
        name = other.replace("*", member)
        text = "%s %s x %s" % (op, number(bound), name)
        reference = values.get(name)
        if reference is None or not math.isfinite(reference):
            return text, NOT_MEASURED + " (no %s)" % name
        if reference <= 0:
            return text, NOT_MEASURED + " (%s is %s)" % (name, number(reference))
        bound = bound * reference
        text += " (%s)" % number(bound)
    unit_of = pattern[:-2] if pattern.endswith("_*") else pattern
    if not math.isfinite(value) or (value < 0 and unit_of.endswith(NEVER_NEGATIVE)):
        return text, NOT_MEASURED
    return text, "yes" if COMPARE[op](value, bound) else "NO"


def table(goals, figures):
    """The rows [(figure, value, goal, holds)], each goal's first, then the figures without one."""
    values = dict(figures)
    rows, placed = [], set()
    for goal in goals:
        answered = [(name, value, member_of(name, goal[0])) for name, value in figures
                    if member_of(name, goal[0]) is not None]
        if not answered:
            text, _ = judge(goal, "*", math.nan, values)
            rows.append((goal[0], "-", text, NOT_MEASURED))
        for name, value, member in answered:
            text, verdict = judge(goal, member, value, values)
            rows.append((name, number(value), text, verdict))
            placed.add(name)
    for name, value in figures:
        if name not in placed:
            rows.append((name, number(value), "-", ""))
    return rows


def main(argv):
    goals = read_goals(argv[1])
    figures = read_figures(argv[2])
    failed = argv[3:]
    rows = table(goals, figures)
    width = max([len(r[0]) for r in rows] + [len("figure")])
    vwidth = max([len(r[1]) for r in rows] + [len("value")])
    gwidth = max([len(r[2]) for r in rows] + [len("goal")])
    print("%-*s  %*s  %-*s  %s" % (width, "figure", vwidth, "value", gwidth, "goal", "holds"))
    for name, value, goal, holds in rows:
        print(("%-*s  %*s  %-*s  %s" % (width, name, vwidth, value, gwidth, goal, holds)).rstrip())
    judged = [r for r in rows if r[2] != "-"]
    held = [r[0] for r in judged if r[3] == "yes"]
    missed = [r[0] for r in judged if r[3] == "NO"]
    unmeasured = [r[0] for r in judged if r[3].startswith(NOT_MEASURED)]
    print()
    print("%d goals, %d rows: %d hold, %d missed, %d not measured; %d figures without a goal" %
          (len(goals), len(judged), len(held), len(missed), len(unmeasured), len(rows) - len(judged)))
    if missed:
        print("missed: %s" % ", ".join(missed))
    if unmeasured:
        print("not measured: %s" % ", ".join(unmeasured))
    if failed:
        print("benchmarks that failed: %s" % ", ".join(failed))
    notes = read_notes(argv[2])
    if notes:
        print()
        print("the benchmarks' notes:")
        for note in notes:
            print(note)
    return 1 if missed or unmeasured or failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
