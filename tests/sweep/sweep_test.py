#!/usr/bin/python3
"""The sweep on a two-worker Dask cluster on loopback gives, point by point,
the very result of the single-machine run (each point in one process)."""
import filecmp
import glob
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sweep = os.path.join(here, "..", "..", "scripts", "sweep.py")
skyreach = sys.argv[1]
with tempfile.TemporaryDirectory(prefix="skyreach-sweep-test-") as tmp:
    cluster, single = os.path.join(tmp, "cluster"), os.path.join(tmp, "single")
    grid = os.path.join(here, "grid.json")
    for args in (["--local", "2", "--out", cluster], ["--serial", "--out", single]):
        subprocess.run([sys.executable, sweep, grid, "--skyreach", skyreach] + args, check=True)
    points = sorted(os.path.basename(p) for p in glob.glob(os.path.join(single, "point-*.json")))
    assert len(points) == 4, points
    for p in points:
        assert filecmp.cmp(os.path.join(cluster, p), os.path.join(single, p), shallow=False), p + " differs"
    for name in ("sweep.json", "sweep.html"):
        assert os.path.getsize(os.path.join(cluster, name)) > 0, name
    print("sweep: the cluster's %d points equal the single-machine run" % len(points))
