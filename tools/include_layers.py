#!/usr/bin/env python3
"""Checks the direction of the project's own #include lines.

The folders of source/ stack in layers, from the engine at the bottom to the editor at
the top. A file may include files of its own layer or of layers below it; an include of a
higher layer, or a circle of includes, is reported and the exit code is 1.

    python3 tools/include_layers.py [--list]

--list prints every arrow between two folders with its count, lowest layer first.
A header and its .cpp count as one node for the circles, so a circle through a .cpp is
found too.
"""

import os
import re
import sys
from collections import defaultdict

# Bottom first. Folders on one line are peers: they may include each other's files only
# when the arrow between them is listed in PEER_ARROWS (so that peers cannot form a circle).
LAYERS = [
    ["engine"],
    ["shell/documents"],
    ["settings"],
    ["presets", "newsfeed"],
    ["shell"],
    ["shell/lv2"],
    ["contextmenu"],
    ["editor/lookandfeel"],
    ["editor/widgets"],
    ["settings/gui", "presets/gui", "newsfeed/gui"],
    ["editor"],
]
PEER_ARROWS = set()

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path, folders):
    """The deepest declared folder that holds path (relative to source/)."""
    best = None
    for folder in folders:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "source")
    root = os.path.normpath(root)
    rank = {folder: i for i, peers in enumerate(LAYERS) for folder in peers}

    files = []
    for directory, _, names in os.walk(root):
        for name in names:
            if name.endswith((".h", ".cpp")):
                files.append(os.path.relpath(os.path.join(directory, name), root))

    problems = []
    arrows = defaultdict(int)
    graph = defaultdict(set)

    for path in sorted(files):
        source_folder = folder_of(path, rank)
        if source_folder is None:
            problems.append(f"{path}: its folder has no layer")
            continue
        with open(os.path.join(root, path), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m or not os.path.exists(os.path.join(root, m.group(1))):
                    continue  # a generated or framework header
                target = m.group(1)
                target_folder = folder_of(target, rank)
                if target_folder is None:
                    problems.append(f"{path}:{number}: {target}: its folder has no layer")
                    continue
                graph[os.path.splitext(path)[0]].add(os.path.splitext(target)[0])
                if target_folder == source_folder:
                    continue
                arrows[(source_folder, target_folder)] += 1
                up = rank[target_folder] > rank[source_folder]
                sideways = (rank[target_folder] == rank[source_folder]
                            and (source_folder, target_folder) not in PEER_ARROWS)
                if up or sideways:
                    problems.append(f"{path}:{number}: {source_folder} includes {target} "
                                    f"({target_folder}, {'a higher layer' if up else 'a peer'})")

    # Circles: depth-first search over the nodes, reporting each back edge's loop once.
    state, stack, circles = {}, [], set()

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if nxt == node:
                continue
            if state.get(nxt) == "open":
                loop = stack[stack.index(nxt):]
                start = loop.index(min(loop))
                circles.add(tuple(loop[start:] + loop[:start]))
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = "done"

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in state:
            visit(node)
    for loop in sorted(circles):
        problems.append("include circle: " + " -> ".join(loop + (loop[0],)))

    if "--list" in sys.argv:
        for (a, b), n in sorted(arrows.items(), key=lambda item: (rank[item[0][0]], item[0])):
            print(f"{n:4d}  {a} -> {b}")

    for problem in problems:
        print(problem)
    if not problems:
        print(f"{len(files)} files: every include points down or stays in its folder; no circles")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
