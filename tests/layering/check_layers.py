#!/usr/bin/env python3
"""Fails when an include in src/ points up the layer order, when folders of one layer include
each other round in a cycle, or when one device family's folder includes another's.
Usage: check_layers.py <src folder>

Each line of LAYERS is one layer, lowest first; folders on one line share the layer. A folder
written "devices/*" stands for every folder under devices/. A file's folder is its first path
part, or its first two under legacy/ and devices/; main.cpp and windowed_main.cpp sit above every
folder. The device families are peers: what two of them share sits in a folder below them."""

import re
import sys
from pathlib import Path

LAYERS = [
    ["platform"],
    ["model"],
    ["base"],
    ["command_run"],
    ["state"],
    ["timezones"],
    ["settings"],
    ["export", "app"],
    ["legacy/link"],
    ["device_common"],
    ["legacy/commands", "devices/*"],
    ["cloud"],
    ["comms", "clocks", "employees"],
    ["external_db", "timezone_update"],
    ["scheduler"],
    ["settings_tools"],
    ["clock_service"],
    ["program"],
    ["windows"],
    ["main.cpp", "windowed_main.cpp"],
]
NESTED = ("legacy", "devices")
FAMILIES = ["legacy/commands", "devices/*", "cloud"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(relative_path):
    parts = relative_path.split("/")
    if len(parts) == 1:
        return parts[0]
    if parts[0] in NESTED and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    return parts[0]


def matches(name, folder):
    return name == folder or (name.endswith("/*") and folder.startswith(name[:-1]))


def layer_of(folder):
    for rank, layer in enumerate(LAYERS):
        for name in layer:
            if matches(name, folder):
                return rank
    return None


def is_family(folder):
    return any(matches(name, folder) for name in FAMILIES)


def find_cycle(edges):
    """One cycle among `edges` (folder -> set of folders) as a list of folders, or None."""
    state = {}

    def visit(node, path):
        state[node] = "open"
        path.append(node)
        for target in sorted(edges.get(node, ())):
            if state.get(target) == "open":
                return path[path.index(target):] + [target]
            if target not in state:
                cycle = visit(target, path)
                if cycle:
                    return cycle
        path.pop()
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            cycle = visit(node, [])
            if cycle:
                return cycle
    return None


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    src = Path(sys.argv[1])
    top_folders = {p.name for p in src.iterdir() if p.is_dir()}
    problems = []
    sideways = {}  # same-layer folder -> folder -> first include that makes the edge
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        relative = path.relative_to(src).as_posix()
        own = folder_of(relative)
        own_rank = layer_of(own)
        if own_rank is None:
            problems.append(f"src/{relative}: the folder {own} has no place in the layer order")
            continue
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, start=1):
            match = INCLUDE.match(line)
            if not match or match.group(1).split("/")[0] not in top_folders:
                continue
            target = folder_of(match.group(1))
            target_rank = layer_of(target)
            where = f"src/{relative}:{number}"
            if is_family(own) and is_family(target) and target != own:
                problems.append(f"{where}: the family folder {own} includes {match.group(1)} "
                                f"of the family folder {target}; what two families share "
                                f"belongs in a folder below both")
            elif target_rank is None:
                problems.append(f"{where}: includes {match.group(1)}, whose folder {target} "
                                f"has no place in the layer order")
            elif target_rank > own_rank:
                problems.append(f"{where}: {own} includes {match.group(1)}, "
                                f"which is in a higher layer")
            elif target_rank == own_rank and target != own:
                sideways.setdefault(own, {}).setdefault(target, f"{where} ({match.group(1)})")
    cycle = find_cycle({k: set(v) for k, v in sideways.items()})
    if cycle:
        steps = [sideways[a][b] for a, b in zip(cycle, cycle[1:])]
        problems.append("folders of one layer include each other round in a cycle "
                        + " -> ".join(cycle) + ":\n  " + "\n  ".join(steps))
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"every include in {src} points down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
