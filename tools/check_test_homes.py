#!/usr/bin/env python3
"""Checks what every CTest test of a build tree carries (Python standard library only): the
tests' own home (HOME and the XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR
folders in its environment, each under the build tree's test home) and a subsystem label. It
reads the tests as ctest lists them (--show-only=json-v1) and fails naming each test that lacks
one of them.

The placeholder a test program that is not built leaves (<program>_NOT_BUILT, which only fails
saying so) needs no home. The listing must hold the test that runs this check (--self): a listing
of another tree, or an empty one, fails too.

Usage: check_test_homes.py --ctest <ctest> --build <build tree> --home <test home> --self <test>
                           --labels <subsystem>...
"""

import argparse
import json
import os
import subprocess
import sys

FOLDERS = ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR")


def environment(test):
    """The test's environment as a dict: a later setting of a variable wins, as with ctest."""
    env = {}
    for prop in test.get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            for item in prop["value"]:
                name, _, value = item.partition("=")
                env[name] = value
    return env


def labels(test):
    for prop in test.get("properties", []):
        if prop["name"] == "LABELS":
            return set(prop["value"])
    return set()


def faults(tests, home, subsystems):
    """What each test lacks, as (name, what) pairs."""
    home = os.path.abspath(home)
    out = []
    for test in tests:
        name = test["name"]
        if not labels(test) & subsystems:
            out.append((name, "no subsystem label"))
        if name.endswith("_NOT_BUILT"):
            continue
        env = environment(test)
        for folder in FOLDERS:
            value = env.get(folder)
            if value is None:
                out.append((name, "no " + folder))
            elif not os.path.normpath(value).startswith(home + os.sep):
                out.append((name, folder + "=" + value + " is outside " + home))
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ctest", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--home", required=True)
    parser.add_argument("--self", required=True)
    parser.add_argument("--labels", nargs="+", required=True)
    args = parser.parse_args()
    listing = subprocess.run([args.ctest, "--show-only=json-v1"], cwd=args.build, check=True,
                             stdout=subprocess.PIPE, text=True).stdout
    tests = json.loads(listing)["tests"]
    if not any(test["name"] == args.self for test in tests):
        sys.exit("check_test_homes: the listing of " + args.build + " does not hold " + args.self)
    found = faults(tests, args.home, set(args.labels))
    for name, what in found:
        print(name + ": " + what)
    if found:
        sys.exit("check_test_homes: %d of %d tests lack their home or their label"
                 % (len({name for name, _ in found}), len(tests)))
    print("check_test_homes: %d tests, each with its home and a subsystem label" % len(tests))


if __name__ == "__main__":
    main()
