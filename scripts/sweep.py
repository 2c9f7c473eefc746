#!/usr/bin/python3
"""Sweeps of the mediation simulator over a grid of configs, on a Dask cluster.

    scripts/sweep.py GRID.json --scheduler tcp://HOST:8786 [--out DIR]   # an existing cluster
    scripts/sweep.py GRID.json --local 4 [--out DIR]                     # a local cluster of 4 workers
    scripts/sweep.py GRID.json --serial [--out DIR]                      # one process per point, no Dask

GRID.json:

    {
      "config": "assets/sim/defaults.json",     # the base config (relative to the grid file)
      "sessions": 2000, "minutes": 10,          # optional: as --sessions / --minutes
      "shards": 8,                              # shard tasks per grid point
      "axes": [                                 # one or two; the grid is every combination
        {"key": "network.interstitial.fillRate", "values": [0.4, 0.6, 0.8]},
        {"key": "player.skipRate", "values": [0.25, 0.5, 0.75]}
      ]
    }

Each point's config is the base with the axes' keys set (dotted paths into the
config's JSON). Every point is split into shard tasks of
`skyreach simulate-ads --config POINT.json --shard K/N --json`; the workers run
them (the config travels with the task, so workers need only the skyreach
executable, at --skyreach or on their PATH), the results are gathered and
merged in shard order with `skyreach simulate-ads merge`, which refuses parts
that do not belong together. The sweep writes into --out: point-NNN.json (each
point's merged result), sweep.json (the grid with each point's figures) and
sweep.html (heat maps for two axes, curves for one: revenue, show rates).

The same grid gives the same figures on any cluster, with any number of
workers or shards, and with --serial.
"""
import argparse
import copy
import html
import itertools
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time


def run_shard(skyreach, config_text, shard, shards, extra):
    """One shard task (runs on a worker): the shard's result as JSON text."""
    with tempfile.TemporaryDirectory(prefix="skyreach-sweep-") as tmp:
        path = os.path.join(tmp, "config.json")
        with open(path, "w") as f:
            f.write(config_text)
        args = [skyreach, "simulate-ads", "--config", path, "--json"] + extra
        if shards > 1:
            args += ["--shard", "%d/%d" % (shard, shards)]
        done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # Status 1 is a result with invariant violations: still a result.
        if done.returncode not in (0, 1):
            raise RuntimeError("shard %d/%d: skyreach exited %d: %s" % (shard, shards, done.returncode, done.stderr))
        return done.stdout


def set_key(config, dotted, value):
    node = config
    parts = dotted.split(".")
    for p in parts[:-1]:
        node = node.setdefault(p, {})
        if not isinstance(node, dict):
            raise SystemExit("sweep: %s: %s is not an object in the config" % (dotted, p))
    node[parts[-1]] = value


def points_of(grid, base):
    axes = grid["axes"]
    if not 1 <= len(axes) <= 2:
        raise SystemExit("sweep: \"axes\" holds one or two axes")
    for combo in itertools.product(*[a["values"] for a in axes]):
        config = copy.deepcopy(base)
        for axis, value in zip(axes, combo):
            set_key(config, axis["key"], value)
        yield dict(zip([a["key"] for a in axes], combo)), config


def merge_parts(skyreach, name, *parts):
    """A point's shard results merged in shard order (runs on a worker, or here)."""
    if len(parts) == 1:
        return parts[0]
    with tempfile.TemporaryDirectory(prefix="skyreach-sweep-merge-") as tmp:
        files = []
        for i, text in enumerate(parts):
            path = os.path.join(tmp, "part%03d.json" % (i + 1))
            with open(path, "w") as f:
                f.write(text)
            files.append(path)
        done = subprocess.run([skyreach, "simulate-ads", "merge", "--json"] + files, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
    if done.returncode not in (0, 1):
        raise RuntimeError("merging %s: %s" % (name, done.stderr.strip()))
    return done.stdout


def figures(result):
    r = json.loads(result)
    n = max(r["sessions"], 1)
    paid = sum(f["paidMicros"] for f in r["formats"].values())
    req = r["requests"]

    def rate(kind):
        q = req[kind]
        return (q["count"] - q["shownBy"]["nothing"]) / q["count"] if q["count"] else 0.0

    players = r.get("players", {})
    extra = {}
    if players.get("players", 0) > 0:
        days = max(players["playerDays"], 1)
        extra = {"ARPDAU (USD)": paid / 1e6 / days,
                 "day-1 retention": players["retainedDay1"] / players["players"],
                 "day-7 retention": players["retainedDay7"] / players["players"]}
    return {
        **extra,
        "sessions": r["sessions"],
        "revenue per session (USD)": paid / 1e6 / n,
        "level-end show rate": rate("level-end interstitial"),
        "skip show rate": rate("rewarded skip"),
        "app-open show rate": rate("app-open return"),
        "full-screen ads per session": r["fullScreenShows"] / n,
        "violations": len(r["violations"]),
        "configHash": r["provenance"]["configHash"],
    }


FIGURES = ["revenue per session (USD)", "level-end show rate", "app-open show rate", "full-screen ads per session"]


def color(v, lo, hi):
    t = 0.5 if hi <= lo else (v - lo) / (hi - lo)
    r, g, b = int(247 - t * (247 - 8)), int(251 - t * (251 - 81)), int(255 - t * (255 - 156))
    return "#%02x%02x%02x" % (r, g, b)


def report(grid, rows, provenance):
    axes = grid["axes"]
    out = ["<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Skyreach mediation sweep</title>",
           "<style>body{font-family:sans-serif;margin:24px}table{border-collapse:collapse;margin:8px 24px 24px 0;"
           "display:inline-table}td,th{border:1px solid #bbb;padding:4px 8px;text-align:right}"
           "caption{font-weight:bold;padding:4px}</style></head><body>",
           "<h1>Mediation sweep</h1><p>%d grid points, %s sessions each, over %s.</p>" % (
               len(rows), rows[0]["figures"]["sessions"] if rows else 0,
               html.escape(" × ".join(a["key"] for a in axes)))]
    names = FIGURES + [n for n in ("ARPDAU (USD)", "day-1 retention", "day-7 retention") if rows and n in rows[0]["figures"]]
    for name in names:
        vals = [r["figures"][name] for r in rows]
        lo, hi = min(vals), max(vals)
        if len(axes) == 2:
            xs, ys = axes[0]["values"], axes[1]["values"]
            out.append("<table class=\"heat\"><caption>%s</caption><tr><th>%s \\ %s</th>%s</tr>" % (
                html.escape(name), html.escape(axes[0]["key"]), html.escape(axes[1]["key"]),
                "".join("<th>%s</th>" % y for y in ys)))
            for x in xs:
                cells = []
                for y in ys:
                    v = next(r["figures"][name] for r in rows
                             if r["point"][axes[0]["key"]] == x and r["point"][axes[1]["key"]] == y)
                    text_color = "#fff" if hi > lo and (v - lo) / (hi - lo) > 0.6 else "#000"
                    cells.append("<td style=\"background:%s;color:%s\">%.4f</td>" % (color(v, lo, hi), text_color, v))
                out.append("<tr><th>%s</th>%s</tr>" % (x, "".join(cells)))
            out.append("</table>")
        else:
            xs = axes[0]["values"]
            w, h, left, bottom = 420, 220, 60, 40
            span = (hi - lo) or 1.0
            pts = " ".join("%.1f,%.1f" % (left + i * (w - left - 20) / max(len(xs) - 1, 1),
                                          h - bottom - (v - lo) / span * (h - bottom - 20))
                           for i, v in enumerate(vals))
            out.append("<figure style=\"display:inline-block\"><figcaption>%s against %s</figcaption>"
                       "<svg width=\"%d\" height=\"%d\"><polyline fill=\"none\" stroke=\"#1f77b4\" stroke-width=\"2\" "
                       "points=\"%s\"/>%s<text x=\"4\" y=\"20\" font-size=\"11\">%.4f</text>"
                       "<text x=\"4\" y=\"%d\" font-size=\"11\">%.4f</text></svg></figure>" % (
                           html.escape(name), html.escape(axes[0]["key"]), w, h, pts,
                           "".join("<text x=\"%.1f\" y=\"%d\" font-size=\"11\" text-anchor=\"middle\">%s</text>" % (
                               left + i * (w - left - 20) / max(len(xs) - 1, 1), h - 20, x)
                                   for i, x in enumerate(xs)), hi, h - bottom, lo))
    out.append("<p><small>skyreach %s; %s; seeds from %s; every point's config hash in sweep.json</small></p>" % (
        html.escape(provenance.get("version", "?")), html.escape(provenance.get("sessionModel", "?")),
        provenance.get("seeds", {}).get("first", "?")))
    out.append("</body></html>\n")
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("grid")
    where = ap.add_mutually_exclusive_group(required=True)
    where.add_argument("--scheduler", help="address of a running Dask scheduler, e.g. tcp://10.0.0.5:8786")
    where.add_argument("--local", type=int, metavar="N", help="start a local cluster of N worker processes on loopback")
    where.add_argument("--serial", action="store_true", help="no Dask: each point in one process, here")
    ap.add_argument("--out", default="sweep-out")
    ap.add_argument("--skyreach", default=shutil.which("skyreach") or "skyreach",
                    help="the skyreach executable (on the workers too)")
    args = ap.parse_args()

    with open(args.grid) as f:
        grid = json.load(f)
    base_path = os.path.join(os.path.dirname(os.path.abspath(args.grid)), grid.get("config", "defaults.json"))
    with open(base_path) as f:
        base = json.load(f)
    extra = []
    if "sessions" in grid:
        extra += ["--sessions", str(grid["sessions"])]
    if "minutes" in grid:
        extra += ["--minutes", str(grid["minutes"])]
    shards = 1 if args.serial else int(grid.get("shards", 4))
    points = list(points_of(grid, base))
    os.makedirs(args.out, exist_ok=True)
    started = time.monotonic()

    texts = [json.dumps(config) for _, config in points]
    names = ["point %d" % i for i in range(len(points))]
    if args.serial:
        results = [merge_parts(args.skyreach, names[i], run_shard(args.skyreach, text, 1, 1, extra))
                   for i, text in enumerate(texts)]
    else:
        from dask.distributed import Client, LocalCluster
        cluster = None
        if args.local:
            cluster = LocalCluster(n_workers=args.local, threads_per_worker=1, processes=True, host="127.0.0.1",
                                   dashboard_address=None)
            client = Client(cluster)
        else:
            client = Client(args.scheduler)
        print("sweep: cluster up after %.1f s (%d workers)" % (time.monotonic() - started,
                                                               len(client.scheduler_info()["workers"])))
        try:
            merged = []
            for i, text in enumerate(texts):
                parts = [client.submit(run_shard, args.skyreach, text, k, shards, extra, pure=False)
                         for k in range(1, shards + 1)]
                merged.append(client.submit(merge_parts, args.skyreach, names[i], *parts, pure=False))
            results = client.gather(merged)  # in point order; each merged in shard order
        finally:
            client.close()
            if cluster:
                cluster.close()

    rows, provenance = [], {}
    for i, (point, _) in enumerate(points):
        with open(os.path.join(args.out, "point-%03d.json" % i), "w") as f:
            f.write(results[i])
        provenance = json.loads(results[i])["provenance"]
        rows.append({"point": point, "figures": figures(results[i])})
    wall = time.monotonic() - started
    with open(os.path.join(args.out, "sweep.json"), "w") as f:
        json.dump({"grid": grid, "shards": shards, "points": rows}, f, indent=1)
    with open(os.path.join(args.out, "sweep.html"), "w") as f:
        f.write(report(grid, rows, provenance))
    where = "serial" if args.serial else ("local cluster of %d" % args.local if args.local else args.scheduler)
    print("sweep: %d points x %d shards on %s in %.1f s; wrote %s" % (len(points), shards, where, wall, args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
