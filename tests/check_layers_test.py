#!/usr/bin/env python3
"""The layer check fails on planted upward includes and passes on downward ones."""
import os
import subprocess
import sys
import tempfile

checker = sys.argv[1]
CASES = [  # (file under src/, the include it gets, should the check pass)
    ("menus/Typer.cpp", "game/GameController.hpp", False),
    ("engine/log.cpp", "platform/app.hpp", False),
    ("ads/AdRoot.cpp", "menus/PrefsKeys.hpp", False),
    ("frontend/render/renderer.cpp", "engine/engine.hpp", False),
    ("frontend/render/renderer.cpp", "engine/math.hpp", True),
    ("app/main.cpp", "frontend/window_main.hpp", False),
    ("game/GameController.cpp", "menus/Typer.hpp", True),
    ("frontend/window/x.cpp", "frontend/render/gl.hpp", True),
    ("ads/AdRoot.cpp", "shared/PrefsKeys.hpp", True),
]
failed = 0
for path, include, ok in CASES:
    with tempfile.TemporaryDirectory() as src:
        full = os.path.join(src, path)
        os.makedirs(os.path.dirname(full))
        with open(full, "w") as f:
            f.write(f'#include "{include}"\n')
        rc = subprocess.run([sys.executable, checker, src], capture_output=True).returncode
        if (rc == 0) != ok:
            print(f"FAIL: {path} including {include}: exit {rc}, expected {'0' if ok else '1'}")
            failed += 1
sys.exit(1 if failed else 0)
