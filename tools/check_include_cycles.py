#!/usr/bin/env python3
"""Checks the includes of one source folder (Python standard library only).

A file pair (x.h with x.cpp) is one node; x depends on y when x.h or x.cpp includes y.h. Fails,
listing what it found, when
  - headers include each other in a cycle;
  - file pairs depend on each other in a cycle, apart from the dependencies named with --owner:
    "x:y" lets x.cpp include y.h where y owns x and hands it a pointer back to itself (the
    session object and the objects it creates). A header may never take such an edge;
  - a header includes another after its first declaration (includes belong at the top).

Usage: check_include_cycles.py <folder> <include prefix, e.g. session/> [--owner x:y]...
       check_include_cycles.py --self-test
"""

import argparse
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


def read_includes(path, prefix):
    """The stems this file includes from the folder, and the header includes after code."""
    stems = []
    late = []
    seen_code = False
    in_comment = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if in_comment:
                if "*/" in text:
                    in_comment = False
                continue
            if text.startswith("/*"):
                in_comment = "*/" not in text
                continue
            match = INCLUDE.match(line)
            if match:
                if seen_code:
                    late.append((number, match.group(1)))
                name = match.group(1)
                if name.startswith(prefix) and name.endswith(".h") and "/" not in name[len(prefix):]:
                    stems.append(name[len(prefix):-2])
                continue
            if text and not text.startswith("//") and not text.startswith("#"):
                seen_code = True
    return stems, late


def find_cycle(graph):
    """One cycle of the graph as a list of nodes (first node repeated at the end), or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def check(folder, prefix, owners):
    """The list of problems found in the folder (empty: it passes)."""
    problems = []
    header_graph = {}
    pair_graph = {}
    for name in sorted(os.listdir(folder)):
        stem, ext = os.path.splitext(name)
        if ext not in (".h", ".cpp"):
            continue
        stems, late = read_includes(os.path.join(folder, name), prefix)
        stems = [s for s in stems if s != stem]
        if ext == ".h":
            header_graph.setdefault(stem, set()).update(stems)
            for number, included in late:
                problems.append(f"{name}:{number}: includes {included} after its first declaration")
        for other in stems:
            if ext == ".cpp" and (stem, other) in owners:
                continue
            pair_graph.setdefault(stem, set()).add(other)

    cycle = find_cycle(header_graph)
    if cycle:
        problems.append("headers include each other: " + " -> ".join(c + ".h" for c in cycle))
    cycle = find_cycle(pair_graph)
    if cycle:
        problems.append("file pairs depend on each other: " + " -> ".join(cycle))
    return problems


def self_test():
    """Each case writes a small folder and compares what the check reports."""
    cases = [
        ("no includes", {"a.h": "int a();\n", "a.cpp": '#include "t/a.h"\n'}, [], 0),
        ("a chain", {"a.h": '#include "t/b.h"\n', "a.cpp": '#include "t/a.h"\n', "b.h": "int b();\n", "b.cpp": '#include "t/b.h"\n'},
         [], 0),
        # Two headers in a cycle are two file pairs in one as well.
        ("two headers in a cycle", {"a.h": '#include "t/b.h"\n', "b.h": '#include "t/a.h"\n'}, [], 2),
        ("a cycle through a source file",
         {"a.h": "int a();\n", "a.cpp": '#include "t/b.h"\n', "b.h": "int b();\n", "b.cpp": '#include "t/a.h"\n'},
         [], 1),
        ("the owned object reaching its owner",
         {"o.h": "int o();\n", "o.cpp": '#include "t/m.h"\n', "m.h": "int m();\n", "m.cpp": '#include "t/o.h"\n'},
         [("m", "o")], 0),
        ("an owner edge taken by a header",
         {"o.h": "int o();\n", "o.cpp": '#include "t/m.h"\n', "m.h": '#include "t/o.h"\n'}, [("m", "o")], 1),
        ("a cycle past the owner edge",
         {"o.h": "int o();\n", "o.cpp": '#include "t/m.h"\n', "m.h": "int m();\n",
          "m.cpp": '#include "t/o.h"\n#include "t/x.h"\n', "x.h": "int x();\n", "x.cpp": '#include "t/m.h"\n'},
         [("m", "o")], 1),
        ("an include after a declaration", {"a.h": "#pragma once\nint a();\n#include \"t/b.h\"\n", "b.h": ""}, [], 1),
        ("includes below comments and directives",
         {"a.h": "// c\n/* block\n int x; */\n#pragma once\n\n#include \"t/b.h\"\n", "b.h": ""}, [], 0),
        ("a late include in a source file is not a header's", {"a.cpp": "int a;\n#include \"t/b.h\"\n", "b.h": ""},
         [], 0),
    ]
    failures = 0
    for name, files, owners, expected in cases:
        with tempfile.TemporaryDirectory() as folder:
            for file_name, text in files.items():
                with open(os.path.join(folder, file_name), "w", encoding="utf-8") as f:
                    f.write(text)
            found = check(folder, "t/", set(owners))
        if len(found) != expected:
            failures += 1
            print(f"self-test '{name}': expected {expected} problem(s), found {found}")
    print(f"{len(cases) - failures} of {len(cases)} self-test cases pass")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder", nargs="?")
    parser.add_argument("prefix", nargs="?")
    parser.add_argument("--owner", action="append", default=[], help="x:y, x.cpp may include y.h")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    if not args.folder or not args.prefix:
        parser.error("a folder and an include prefix are needed")
    owners = set()
    for pair in args.owner:
        owned, _, owner = pair.partition(":")
        if not owned or not owner:
            parser.error(f"--owner {pair}: expected x:y")
        owners.add((owned, owner))
    problems = check(args.folder, args.prefix, owners)
    for problem in problems:
        print(problem)
    if not problems:
        print(f"{args.folder}: no include cycles, every header's includes at its top")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
