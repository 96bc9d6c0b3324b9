#!/usr/bin/env python3
"""Checks that every include in src/ points to the same folder or a lower one.

The folders of src/ stand in layers, lowest first:
    engine < platform < core < ui, backend < rewards < cards < social < board < screens < app
ui and backend are one level: neither includes the other. A lower folder that needs something of a
higher one offers a hook (or an event) that the higher one installs at start-up.

Usage: check_layers.py [SRC_DIR]   (default: the src/ beside this tools/ folder)
Prints each include that reaches up, as "folder includes folder: file:line: the line", and exits 1
when there is one.
"""

import os
import re
import sys

LAYERS = [["engine"], ["platform"], ["core"], ["ui", "backend"], ["rewards"], ["cards"],
          ["social"], ["board"], ["screens"], ["app"]]
RANK = {folder: level for level, folders in enumerate(LAYERS) for folder in folders}

INCLUDE = re.compile(r'\s*#\s*include\s*"([^/"]+)/')


def violations(src):
    found = []
    for folder, _, files in os.walk(src):
        for name in files:
            path = os.path.join(folder, name)
            top = os.path.relpath(path, src).split(os.sep)[0]
            if top not in RANK:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or m.group(1) not in RANK:
                        continue
                    target = m.group(1)
                    # The same level is allowed only within one folder (ui and backend are apart).
                    if RANK[target] > RANK[top] or (RANK[target] == RANK[top] and target != top):
                        found.append((top, target, os.path.relpath(path, src), number,
                                      line.strip()))
    return sorted(found)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src")
    if not os.path.isdir(src):
        print(f"check_layers: no folder {src}", file=sys.stderr)
        return 2
    found = violations(src)
    for top, target, path, number, line in found:
        print(f"{top} includes {target}: {path}:{number}: {line}")
    if found:
        print(f"{len(found)} includes reach a higher layer", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
