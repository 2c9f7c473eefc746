#!/usr/bin/env python3
"""Fails on an include that points up the layers.

The layers of src/, lowest first. A file may include its own layer and any layer
below it, never one above. This list is the one place the direction is written;
src/CMakeLists.txt links the libraries the same way.

  scripts/check_layers.py [SRC_DIR]     exit 0 when every include points down, else
                                        1 with one line per upward include
"""
import os
import re
import sys

# (folder under src/, layer name). The renderer stands nearly alone: of ours it
# includes only the engine's maths header (ALLOWED_FILES).
LAYERS = [
    ("frontend/render", "render"),
    ("engine", "engine"),
    ("platform", "platform"),
    ("kit", "kit"),
    ("shared", "shared"),
    ("analytics", "analytics"),
    ("ads", "ads"),
    ("menus", "menus"),
    ("game", "game"),
    ("app", "app"),
    ("frontend", "frontend"),
]
RANK = {name: i for i, (_, name) in enumerate(LAYERS)}
# What each layer may include besides itself. The renderer is the exception to
# "anything below": it depends on no other layer.
ALLOWED = {name: {n for _, n in LAYERS[:i]} for i, (_, name) in enumerate(LAYERS)}
ALLOWED["render"] = set()
# Single headers a layer may use from a layer it may not otherwise include: the
# renderer draws with the engine's vector types (one set of maths for all).
ALLOWED_FILES = {"render": {"engine/math.hpp"}}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    """The layer of a path relative to src/ (longest folder prefix wins), or None."""
    best = None
    for folder, name in LAYERS:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best[0]):
                best = (folder, name)
    return best[1] if best else None


def check(src):
    faults = []
    for root, _, files in os.walk(src):
        for f in sorted(files):
            if not f.endswith((".cpp", ".hpp", ".h", ".inl")):
                continue
            full = os.path.join(root, f)
            rel = os.path.relpath(full, src).replace(os.sep, "/")
            own = layer_of(rel)
            if own is None:
                continue
            with open(full, encoding="utf-8", errors="replace") as fh:
                for n, line in enumerate(fh, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = layer_of(m.group(1))
                    if target is None or target == own or target in ALLOWED[own]:
                        continue
                    if m.group(1) in ALLOWED_FILES.get(own, set()):
                        continue
                    faults.append(f"{rel}:{n}: {own} includes {m.group(1)} of {target}, a layer above it"
                                  if RANK[target] > RANK[own] else
                                  f"{rel}:{n}: {own} includes {m.group(1)} of {target}, which it may not use")
    return faults


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    if not os.path.isdir(src):
        print(f"check_layers: no folder {src}", file=sys.stderr)
        return 2
    faults = check(src)
    for f in faults:
        print(f, file=sys.stderr)
    if faults:
        print(f"check_layers: {len(faults)} include(s) point the wrong way; the order is "
              + " < ".join(n for _, n in LAYERS), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
