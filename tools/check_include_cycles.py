#!/usr/bin/env python3
"""Checks the includes of the source tree and the links of its libraries (Python standard library
only).

A file pair (x.h with x.cpp) is one node; x depends on y when x.h or x.cpp includes y.h.

Folder mode (one folder, e.g. src/session) fails, listing what it found, when
  - headers include each other in a cycle;
  - file pairs depend on each other in a cycle, apart from the dependencies named with --owner:
    "x:y" lets x.cpp include y.h where y owns x and hands it a pointer back to itself (the
    session object and the objects it creates). A header may never take such an edge;
  - a header includes another after its first declaration (includes belong at the top).

Tree mode (--tree src) checks the layers of the whole tree. The subsystems stand in the order
    platform < foundation < session < media < gifimage < skinui < app < chat < lobby, room < shell
(app holds the services below the windows, shell the application object and the main frame on
top; a file directly in src/, the program's entry, stands above them all). It fails when
  - a file includes a header of a subsystem above its own (an include that runs up the order);
  - lobby and room include each other (they stand side by side);
  - the file pairs of one folder depend on each other in a cycle, apart from the --owner edges
    (here "folder/x:y", e.g. "session/room_object:client_application") and from the circles
    KNOWN_CIRCLES names in the lower layers, which may not grow;
  - with --targets (the file the build writes, orma_targets.txt): a library of src/ links a
    library of a subsystem above its own, or lobby and room libraries link each other;

With --docs (docs/ARCHITECTURE.md) and --targets, only the document is checked: it fails when
its table of libraries differs from the targets of the tree (a library missing, a row that is no
library, or links that differ).

Usage: check_include_cycles.py <folder> <include prefix, e.g. session/> [--owner x:y]...
       check_include_cycles.py --tree <src> [--owner folder/x:y]... [--targets file]
       check_include_cycles.py --tree <src> --targets file --docs file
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


# The subsystems in their order; lobby and room share a rank and may not reach each other.
LAYERS = {
    "platform": 0,
    "foundation": 1,
    "session": 2,
    "media": 3,
    "gifimage": 4,
    "skinui": 5,
    "app": 6,
    "chat": 7,
    "lobby": 8,
    "room": 8,
    "shell": 9,
}
# A file directly in the tree's root (the program's entry) stands above every subsystem.
PROGRAM_RANK = 10

# Circles that stand in the lower layers' folders (a file pair with its "_internal" header, the
# window layer's framework classes, ...). Each may keep its members; a new circle, or a circle
# that takes in another pair, fails.
KNOWN_CIRCLES = {
    "platform/ui": [
        {"cursor", "cursor_internal", "window_internal", "winuser"},
        {"menu", "menu_internal"},
        {"cmenu", "cwnd", "winapp"},
        {"imagelist", "imagelist_internal"},
    ],
    "platform/gdi": [{"gdi", "gdi_internal", "gdi_objects"}],
    "platform/media": [{"audio_backend", "wave"}, {"camera", "camera_synthetic"}],
    "platform/respack": [{"resource_mrg", "resource_pack", "token_fill"}],
    "foundation/socket": [{"nk_reconnector", "nk_socket"}],
    "skinui/skinkit": [{"skin_keys", "skin_loader"}, {"skin_base_wnd", "skin_create_pass", "skin_factory"}],
}


def subsystem_of(relative):
    """The subsystem of a path relative to the tree ("lobby/wnd_lobby.cpp" -> "lobby"); None for a
    file in the root."""
    parts = relative.replace(os.sep, "/").split("/")
    return parts[0] if len(parts) > 1 else None


def rank_of(subsystem):
    return PROGRAM_RANK if subsystem is None else LAYERS.get(subsystem)


def crossing(source, target):
    """Why `source` (a subsystem, None for the root) may not use `target`; None when it may."""
    if target not in LAYERS or source == target:
        return None
    source_rank, target_rank = rank_of(source), rank_of(target)
    if source_rank is None:
        return None
    if target_rank > source_rank:
        return "runs up the layers"
    if target_rank == source_rank:
        return "crosses between layers that stand side by side"
    return None


def strongly_connected(graph):
    """The strongly connected components of more than one node, each a sorted list."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]
    nodes = sorted(set(graph) | {n for targets in graph.values() for n in targets})

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in nodes:
        if node not in index:
            visit(node)
    return found


def check_tree(root, owners, known=None):
    """The problems of the tree's includes: layers crossed and circles inside a folder. `owners`
    holds (folder, x, y) edges that x.cpp of the folder may take."""
    known = KNOWN_CIRCLES if known is None else known
    problems = []
    folders = {}
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            stem, ext = os.path.splitext(name)
            if ext not in (".h", ".cpp"):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root).replace(os.sep, "/")
            source = subsystem_of(relative)
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    included = match.group(1)
                    why = crossing(source, subsystem_of(included))
                    if why and os.path.exists(os.path.join(root, included)):
                        problems.append(f"{relative}:{number}: includes {included}, which {why}")
            folders.setdefault(os.path.relpath(folder, root).replace(os.sep, "/"), []).append((stem, ext, path))
    for folder, files in sorted(folders.items()):
        if folder == ".":
            continue
        prefix = folder + "/"
        graph = {}
        for stem, ext, path in files:
            stems, _ = read_includes(path, prefix)
            for other in stems:
                if other == stem or (ext == ".cpp" and (folder, stem, other) in owners):
                    continue
                graph.setdefault(stem, set()).add(other)
        allowed = known.get(folder, [])
        for component in strongly_connected(graph):
            if any(set(component) <= circle for circle in allowed):
                continue
            problems.append(f"{folder}: file pairs depend on each other: " + ", ".join(component))
    return problems


def read_targets(path):
    """name -> (type, source folder, [linked orma_ targets]) from the file the build writes: one
    target a line, "name<TAB>type<TAB>source folder<TAB>links" with the links ';'-separated."""
    targets = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 4:
                continue
            name, kind, folder, links = fields
            linked = []
            for link in re.findall(r"orma_\w+", links):
                if link != name and link not in linked:
                    linked.append(link)
            targets[name] = (kind, folder, linked)
    return targets


def target_subsystem(folder, root):
    """The subsystem a target's source folder lies in; None outside the tree; "" for its root."""
    relative = os.path.relpath(os.path.realpath(folder), os.path.realpath(root)).replace(os.sep, "/")
    if relative.startswith(".."):
        return None
    if relative == ".":
        return ""
    return relative.split("/")[0]


def check_targets(targets, root):
    """The links that run up the layers or cross between lobby and room."""
    problems = []
    for name, (kind, folder, linked) in sorted(targets.items()):
        source = target_subsystem(folder, root)
        if source is None or source == "":
            continue
        for link in linked:
            if link not in targets:
                continue
            target = target_subsystem(targets[link][1], root)
            if target in (None, ""):
                continue
            why = crossing(source, target)
            if why:
                problems.append(f"{name} ({source}) links {link} ({target}), which {why}")
    return problems


def read_doc_table(path):
    """name -> set of linked names (without "orma_") from the document's table of libraries: the
    rows "| `orma_x` | a, b (a note) | outside libraries |"."""
    rows = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            match = re.match(r"\|\s*`(orma_\w+)`\s*\|([^|]*)\|", line)
            if not match:
                continue
            links = re.sub(r"\([^)]*\)", "", match.group(2))
            names = {n.strip() for n in links.split(",")}
            rows[match.group(1)] = {n for n in names if n and n not in ("—", "-")}
    return rows


def check_doc(rows, targets, root):
    """Where the document's table and the libraries of the tree differ."""
    problems = []
    libraries = {
        name: linked for name, (kind, folder, linked) in targets.items()
        if kind != "EXECUTABLE" and target_subsystem(folder, root) not in (None, "")
    }
    for name in sorted(set(libraries) - set(rows)):
        problems.append(f"{name} has no row in the table")
    for name in sorted(set(rows) - set(libraries)):
        problems.append(f"the table's row {name} is no library of the tree")
    for name in sorted(set(rows) & set(libraries)):
        written = rows[name]
        actual = {link[len("orma_"):] for link in libraries[name]}
        if written != actual:
            missing = ", ".join(sorted(actual - written)) or "nothing"
            extra = ", ".join(sorted(written - actual)) or "nothing"
            problems.append(f"{name}: the table misses {missing} and names {extra} beyond its links")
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
    tree_cases = [
        ("a chain down the layers", {"app/a.h": '#include "skinui/b.h"\n', "skinui/b.h": '#include "platform/c.h"\n',
                                     "platform/c.h": ""}, [], {}, 0),
        ("an include up the layers", {"skinui/b.h": '#include "app/a.h"\n', "app/a.h": ""}, [], {}, 1),
        ("the program's entry reaches the top", {"main.cpp": '#include "shell/s.h"\n', "shell/s.h": ""}, [], {}, 0),
        ("lobby and room side by side", {"lobby/l.cpp": '#include "room/r.h"\n', "room/r.h": ""}, [], {}, 1),
        ("a folder of its own subsystem", {"platform/ui/w.h": '#include "platform/base/b.h"\n',
                                          "platform/base/b.h": ""}, [], {}, 0),
        ("a circle of two source files",
         {"chat/a.h": "", "chat/a.cpp": '#include "chat/b.h"\n', "chat/b.h": "", "chat/b.cpp": '#include "chat/a.h"\n'},
         [], {}, 1),
        ("the owned pair reaching its owner",
         {"room/bar.h": "", "room/bar.cpp": '#include "room/room.h"\n', "room/room.h": '#include "room/bar.h"\n'},
         [("room", "bar", "room")], {}, 0),
        ("a known circle of a lower folder",
         {"platform/ui/a.h": '#include "platform/ui/b.h"\n', "platform/ui/b.h": '#include "platform/ui/a.h"\n'},
         [], {"platform/ui": [{"a", "b"}]}, 0),
        ("a known circle that grew",
         {"platform/ui/a.h": '#include "platform/ui/b.h"\n', "platform/ui/b.h": '#include "platform/ui/c.h"\n',
          "platform/ui/c.h": '#include "platform/ui/a.h"\n'}, [], {"platform/ui": [{"a", "b"}]}, 1),
    ]
    for name, files, owners, known, expected in tree_cases:
        with tempfile.TemporaryDirectory() as root:
            for file_name, text in files.items():
                path = os.path.join(root, file_name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            found = check_tree(root, set(owners), known)
        if len(found) != expected:
            failures += 1
            print(f"self-test '{name}': expected {expected} problem(s), found {found}")
    cases += tree_cases

    with tempfile.TemporaryDirectory() as root:
        for folder in ("app", "room", "lobby", "shell", "tests"):
            os.makedirs(os.path.join(root, folder))
        lines = [
            ("orma_app", "STATIC", "app", "orma_skinui;SQLite::SQLite3"),
            ("orma_room", "STATIC", "room", "orma_app;$<LINK_ONLY:orma_app>"),
            ("orma_lobby", "STATIC", "lobby", "orma_app"),
            ("orma_shell", "STATIC", "shell", "orma_room;orma_lobby"),
            ("orma", "EXECUTABLE", ".", "orma_shell"),
            ("a_test", "EXECUTABLE", "tests", "orma_shell"),
        ]
        doc = ("| `orma_app` | skinui (colours) | SQLite |\n| `orma_room` | app | |\n| `orma_lobby` | app | |\n"
               "| `orma_shell` | room, lobby | |\n")
        link_cases = [
            ("links down the layers, the program and tests on top", [], doc, 0),
            ("the services linking the shell back", [("orma_app", "STATIC", "app", "orma_skinui;orma_shell")], doc, 2),
            ("the lobby linking the room", [("orma_lobby", "STATIC", "lobby", "orma_app;orma_room")], doc, 2),
            ("a library without a row, a row without a library", [("orma_extra", "STATIC", "app", "")],
             doc + "| `orma_gone` | app | |\n", 2),
        ]
        for name, changes, text, expected in link_cases:
            rows = {line[0]: line for line in lines}
            for change in changes:
                rows[change[0]] = change
            targets_file = os.path.join(root, "targets.txt")
            with open(targets_file, "w", encoding="utf-8") as f:
                for target, kind, folder, links in rows.values():
                    f.write(f"{target}\t{kind}\t{os.path.join(root, folder)}\t{links}\n")
            doc_file = os.path.join(root, "doc.md")
            with open(doc_file, "w", encoding="utf-8") as f:
                f.write(text)
            targets = read_targets(targets_file)
            found = check_targets(targets, root) + check_doc(read_doc_table(doc_file), targets, root)
            if len(found) != expected:
                failures += 1
                print(f"self-test '{name}': expected {expected} problem(s), found {found}")
        cases += link_cases

    print(f"{len(cases) - failures} of {len(cases)} self-test cases pass")
    return 1 if failures else 0


def parse_owner(pair, qualified):
    """ "x:y" (or "folder/x:y" when qualified) as a tuple; None when malformed."""
    owned, _, owner = pair.partition(":")
    if not owned or not owner:
        return None
    if not qualified:
        return (owned, owner)
    folder, _, stem = owned.rpartition("/")
    return (folder, stem, owner) if folder and stem else None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder", nargs="?")
    parser.add_argument("prefix", nargs="?")
    parser.add_argument("--owner", action="append", default=[], help="x:y (tree mode: folder/x:y), x.cpp may include y.h")
    parser.add_argument("--tree", help="the source tree whose layers are checked")
    parser.add_argument("--targets", help="tree mode: the build's list of targets and their links")
    parser.add_argument("--docs", help="tree mode: the document whose table of libraries must match the targets")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    owners = set()
    for pair in args.owner:
        parsed = parse_owner(pair, bool(args.tree))
        if not parsed:
            parser.error(f"--owner {pair}: expected " + ("folder/x:y" if args.tree else "x:y"))
        owners.add(parsed)
    if args.tree and args.docs:
        if not args.targets:
            parser.error("--docs needs --targets")
        problems = check_doc(read_doc_table(args.docs), read_targets(args.targets), args.tree)
        for problem in problems:
            print(problem)
        if not problems:
            print(f"{args.docs}: the table of libraries matches the targets")
        return 1 if problems else 0
    if args.tree:
        problems = check_tree(args.tree, owners)
        if args.targets:
            problems += check_targets(read_targets(args.targets), args.tree)
        for problem in problems:
            print(problem)
        if not problems:
            print(f"{args.tree}: every include and link keeps to the layers, no circles in a folder")
        return 1 if problems else 0
    if not args.folder or not args.prefix:
        parser.error("a folder and an include prefix are needed")
    problems = check(args.folder, args.prefix, owners)
    for problem in problems:
        print(problem)
    if not problems:
        print(f"{args.folder}: no include cycles, every header's includes at its top")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
