#!/usr/bin/env python3
"""Prints the figures of a benchmark run against their goals.

  bench_table.py GOALS FIGURES [FAILED_BENCHMARK...]

FIGURES holds `name value` lines (as the benchmarks print them; lines starting with '#' are
notes). Prints one row per figure (its value, its goal and whether it holds), then the goals that
no figure answered and the benchmarks that failed. Exits 1 when a goal is missed or unanswered or
a benchmark failed.
"""
import math
import operator
import sys

COMPARE = {"<": operator.lt, "<=": operator.le, ">": operator.gt, ">=": operator.ge, "==": operator.eq}


def read_goals(path):
    goals = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if len(words) not in (3, 5) or words[1] not in COMPARE or (len(words) == 5 and words[3] != "x"):
                sys.exit("%s:%d: not a goal: %s" % (path, number, line.strip()))
            name, op, value = words[0], words[1], float(words[2])
            other = words[4] if len(words) == 5 else None
            goals.append((name, op, value, other))
    return goals


def read_figures(path):
    figures = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            words = line.split()
            if len(words) != 2 or words[0].startswith("#"):
                continue
            try:
                figures.append((words[0], float(words[1])))
            except ValueError:
                continue
    return figures


def goal_of(name, goals):
    """(goal, member suffix) of a figure, or (None, None)."""
    for goal in goals:
        pattern = goal[0]
        if pattern.endswith("_*"):
            stem = pattern[:-1]
            if name.startswith(stem) and "_" not in name[len(stem):] and len(name) > len(stem):
                return goal, name[len(stem):]
        elif name == pattern:
            return goal, ""
    return None, None


def number(value):
    return ("%.3f" % value).rstrip("0").rstrip(".") if math.isfinite(value) else str(value)


def main(argv):
    goals = read_goals(argv[1])
    figures = read_figures(argv[2])
    failed = argv[3:]
    values = dict(figures)
    answered = set()
    rows, missed = [], []
    for name, value in figures:
        goal, member = goal_of(name, goals)
        if goal is None:
            rows.append((name, number(value), "-", ""))
            continue
        answered.add(goal[0])
        pattern, op, bound, other = goal
        text = "%s %s" % (op, number(bound))
        if other:
            reference = values.get(other.replace("*", member))
            text = "%s %s x %s" % (op, number(bound), other.replace("*", member))
            if reference is None:
                rows.append((name, number(value), text, "no " + other.replace("*", member)))
                missed.append(name)
                continue
            bound = bound * reference
            text += " (%s)" % number(bound)
        holds = COMPARE[op](value, bound)
        rows.append((name, number(value), text, "yes" if holds else "NO"))
        if not holds:
            missed.append(name)
    unanswered = [g[0] for g in goals if g[0] not in answered]
    width = max([len(r[0]) for r in rows] + [len("figure")])
    vwidth = max([len(r[1]) for r in rows] + [len("value")])
    gwidth = max([len(r[2]) for r in rows] + [len("goal")])
    print("%-*s  %*s  %-*s  %s" % (width, "figure", vwidth, "value", gwidth, "goal", "holds"))
    for name, value, goal, holds in rows:
        print(("%-*s  %*s  %-*s  %s" % (width, name, vwidth, value, gwidth, goal, holds)).rstrip())
    with_goal = sum(1 for r in rows if r[2] != "-")
    print()
    print("%d figures, %d with a goal: %d hold, %d missed%s" %
          (len(rows), with_goal, with_goal - len(missed), len(missed), (" (%s)" % ", ".join(missed)) if missed else ""))
    if unanswered:
        print("goals no benchmark answered: %s" % ", ".join(unanswered))
    if failed:
        print("benchmarks that failed: %s" % ", ".join(failed))
    return 1 if missed or unanswered or failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
