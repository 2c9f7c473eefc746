#!/usr/bin/env bash
# Measures the speed table afresh, each figure beside its baseline, min / median / max
# of several runs, on this machine's cores. Goals are ratios or per-frame times.
#   scripts/bench.sh [BUILD_DIR] [--runs N] [--quick]
#     BUILD_DIR  default build/ (configured and built first; a RelWithDebInfo build)
#     --runs N   runs per figure (default 5; the 1-30 autoplay takes min(N, 3))
#     --quick    one run each and a short autoplay (1-3): checks the script, not the goals
# Window figures use SDL's offscreen driver (llvmpipe) pinned to two cores with
# LP_NUM_THREADS=2; headless figures are pinned to one core. The cores are taken from
# SKYREACH_BENCH_CPUS (a taskset list, e.g. "6,7": its first core for the one-core
# figures, its first two for the two-core ones; default "0,1"); pick idle ones on a
# shared machine. A shared machine adds noise: read the median, and the spread beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build runs=5 quick=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --quick) quick=1; runs=1; shift ;;
    -*) echo "usage: scripts/bench.sh [BUILD_DIR] [--runs N] [--quick]" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
[ -f "$build/CMakeCache.txt" ] || scripts/build.sh "$build"
cmake --build "$build" -j"${SKYREACH_JOBS:-$(nproc)}" >/dev/null
command -v sqlite3 >/dev/null || { echo "bench.sh: needs the sqlite3 shell (apt-get install sqlite3)" >&2; exit 1; }
exec python3 - "$build" "$runs" "$quick" <<'PY'
import os, re, shutil, statistics, subprocess, sys, tempfile, time

build, runs, quick = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1"
game = os.path.join(build, "src/app/skyreach")
cores = os.cpu_count()
cpus = [c for c in os.environ.get("SKYREACH_BENCH_CPUS", "0,1").replace(" ", "").split(",") if c]
if len(cpus) < 2:
    cpus = cpus + cpus
one, two = ["taskset", "-c", cpus[0]], ["taskset", "-c", ",".join(cpus[:2])]
window_env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", LP_NUM_THREADS="2")
window_env.pop("DISPLAY", None)

def run(cmd, env=None):
    """Runs cmd; returns (wall seconds, its stdout and stderr)."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, text=True)
    out, err = p.communicate()
    wall = time.perf_counter() - start
    if p.returncode != 0:
        sys.exit(f"bench.sh: {' '.join(cmd)} failed ({p.returncode}):\n{err[-2000:]}")
    return wall, out + err

def peak_rss(cmd, env=None):
    """Peak RSS (MiB) of one run of cmd, from wait4."""
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1); os.dup2(devnull, 2)
        os.execvpe(cmd[0], cmd, env or os.environ)
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"bench.sh: {' '.join(cmd)} failed")
    return usage.ru_maxrss / 1024.0

def tmpdir():
    return tempfile.mkdtemp(prefix="skyreach-bench-")

def spread(values, fmt):
    values = sorted(values)
    return f"{fmt(statistics.median(values))} ({fmt(values[0])}–{fmt(values[-1])})"

rows = []
def row(measure, game_txt, base_txt, ratio_txt, goal, met):
    rows.append((measure, game_txt, base_txt, ratio_txt, goal, "yes" if met else "no" if met is not None else "n/a"))

ms = lambda v: f"{v * 1000:.2f} ms"

# 1. Headless autoplay on one core: simulated seconds per wall second, on a fresh data
# folder and a fresh cache folder (a first run: nothing the machine's own cache holds
# helps it) and again on the folders a run has used (what it cached kept).
levels = "1-3" if quick else "1-30"
def autoplay(d, cache):
    wall, out = run(one + [game, "--headless", "--autoplay", "--levels", levels, "--data-dir", d],
                    dict(os.environ, SKYREACH_CACHE_DIR=cache))
    return float(re.search(r"([\d.]+) s simulated", out).group(1)) / wall
first, cached = [], []
for _ in range(max(1, min(runs, 3))):
    d, cache = tmpdir(), tmpdir()
    first.append(autoplay(d, cache))
    cached.append(autoplay(d, cache))
    shutil.rmtree(d, ignore_errors=True)
    shutil.rmtree(cache, ignore_errors=True)
x = lambda v: f"{v:.0f}×"
row(f"headless autoplay {levels}, one core, first run: simulated s / wall s", spread(first, x), "—", "—", "≥ 1000×",
    statistics.median(first) >= 1000)
row(f"headless autoplay {levels}, one core, data folder reused: simulated s / wall s", spread(cached, x), "—", "—",
    "≥ 1000×", statistics.median(cached) >= 1000)

# 2. One frame of level 30 in play, main-thread CPU, pinned (Google Benchmark).
def gbench(binary, name):
    vals = []
    for _ in range(runs):
        _, out = run(one + [os.path.join(build, "bench", binary), f"--benchmark_filter=^{re.escape(name)}$",
                            "--benchmark_format=csv"])
        for line in out.splitlines():
            if line.startswith('"' + name) or line.startswith(name):
                f = line.split(",")
                unit = f[4]
                scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[unit]
                vals.append(float(f[3]) * scale)  # cpu_time in µs
    return vals
f30 = gbench("bench_level30", "BM_Level30FrameInPlay/iterations:5000")
row("one frame of level 30 in play, main-thread CPU, one core", spread(f30, lambda v: f"{v:.1f} µs"), "—", "—",
    "≤ 15 µs", statistics.median(f30) <= 15)

# 3. Many dragons, when a benchmark for them exists in any of bench/'s programs.
many = []
for exe in sorted(os.listdir(os.path.join(build, "bench"))):
    path = os.path.join(build, "bench", exe)
    if not exe.startswith("bench_") or exe in ("bench_raw_sqlite", "bench_empty_window") or not os.access(path, os.X_OK):
        continue
    for name in run([path, "--benchmark_list_tests"])[1].split():
        if re.search(r"[Dd]ragons", name):
            many.append((exe, name))
if many:
    medians = {}
    for exe, name in many:
        v = gbench(exe, name)
        medians[name] = statistics.median(v)
        row(name, spread(v, lambda x: f"{x:.0f} µs"), "—", "—", "1,000 dragons ≤ 1,000 µs; 10× dragons ≤ 11× time", None)
    by_n = {int(m.group(1)): t for name, t in medians.items() if (m := re.search(r"/(\d+)(?:/|$)", name))}
    if 1000 in by_n:
        row("one frame with 1,000 dragons", ms(by_n[1000] / 1e6), "—", "—", "≤ 1 ms", by_n[1000] <= 1000)
    if 100 in by_n and 1000 in by_n:
        row("  100 → 1,000 dragons", "—", "—", f"{by_n[1000] / by_n[100]:.1f}×", "≤ 11×", by_n[1000] / by_n[100] <= 11)
    if 1000 in by_n and 3000 in by_n:
        row("  1,000 → 3,000 dragons", "—", "—", f"{by_n[3000] / by_n[1000]:.1f}×", "—", None)
else:
    row("one frame with 1,000 dragons", "no benchmark in bench/ yet", "—", "—", "≤ 1,000 µs", None)

# 4/5. The window at level 30 on two cores: frame times and overdraw.
def window_bench(size, frames):
    fps, p99, over, written = [], [], [], []
    for _ in range(runs):
        d = tmpdir()
        _, out = run(two + [game, "--bench-frames", str(frames), "--window-size", size, "--data-dir", d], window_env)
        shutil.rmtree(d, ignore_errors=True)
        m = re.search(r"([\d.]+) fps, frame ms p50 [\d.]+ p95 [\d.]+ p99 ([\d.]+)", out)
        fps.append(float(m.group(1)))
        p99.append(float(m.group(2)))
        o = re.search(r"fragments rasterised per pixel ([\d.]+)", out)
        if o: over.append(float(o.group(1)))
        o = re.search(r"samples written per pixel ([\d.]+)", out)
        if o: written.append(float(o.group(1)))
    return fps, p99, over, written
frames = 120 if quick else 600
fps720, p99_720, over720, written720 = window_bench("1280x720", frames)
row("window, level 30, 1280×720, 2 cores: p99 frame", spread(p99_720, lambda v: f"{v:.1f} ms"), "—",
    f"{statistics.median(fps720):.0f} fps (median)", "p99 ≤ 12 ms in every run", max(p99_720) <= 12)
fps1080, p99_1080, _, _ = window_bench("1920x1080", frames)
row("window, level 30, 1920×1080, 2 cores: fps", spread(fps1080, lambda v: f"{v:.0f} fps"), "—",
    f"p99 {statistics.median(p99_1080):.1f} ms", "≥ 60 fps", min(fps1080) >= 60)
two_places = lambda v: f"{v:.2f}"
if written720:
    row("overdraw: samples written (passing the depth test) per frame / screen pixels (1280×720)",
        spread(written720, two_places), "—", "—", "≤ 1.3", statistics.median(written720) <= 1.3)
else:
    row("overdraw: samples written per frame / screen pixels", "no occlusion query in this GL driver", "—", "—", "≤ 1.3",
        None)
if over720:
    row("  fragments rasterised (the depth test's rejects included) per frame / screen pixels",
        spread(over720, two_places), "—", "—", "—", None)
else:
    row("  fragments rasterised per frame / screen pixels", "no fragment counter in this GL driver", "—", "—", "—", None)

# 6. Start to the first drawn frame, beside an empty SDL+GL window: from exec to the
# "drawn 1 frames" line each prints once its frame is finished (before its teardown).
def first_frame(cmd):
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=window_env, text=True)
    seen = None
    for line in p.stdout:
        if line.startswith("drawn "):
            seen = time.perf_counter() - start
    p.wait()
    if p.returncode != 0 or seen is None:
        sys.exit(f"bench.sh: {' '.join(cmd)} drew no frame")
    return seen
empty = os.path.join(build, "bench", "bench_empty_window")
g, e = [], []
for _ in range(max(runs, 5)):
    d = tmpdir()
    g.append(first_frame(two + [game, "--quit-after-frames", "1", "--data-dir", d]))
    shutil.rmtree(d, ignore_errors=True)
    e.append(first_frame(two + [empty, "--frames", "1"]))
ratio = statistics.median(g) / statistics.median(e)
row("start to first drawn frame", spread(g, ms), "empty window " + spread(e, ms), f"{ratio:.2f}×", "≤ 1.5×",
    ratio <= 1.5)

# 7. Headless command start beside SQLite's shell and raw SQLite.
d = tmpdir()
run([game, "prefs", "set", "CLevel", "7", "--int", "--data-dir", d])
n = 10 if quick else 50
def batch(cmd):
    vals = []
    for _ in range(n):
        vals.append(run(one + cmd)[0])
    return vals
prefs = batch([game, "prefs", "get", "CLevel", "--data-dir", d])
shell = batch(["sqlite3", ":memory:", "select 1"])
raw = batch([os.path.join(build, "bench", "bench_raw_sqlite")])
shutil.rmtree(d, ignore_errors=True)
ratio = statistics.median(prefs) / statistics.median(shell)
row("headless start: `prefs get CLevel`", spread(prefs, ms), "`sqlite3 :memory: 'select 1'` " + spread(shell, ms),
    f"{ratio:.2f}×", "≤ 2×", ratio <= 2)
row("  (beside raw SQLite, bench_raw_sqlite)", "—", spread(raw, ms),
    f"{statistics.median(prefs) / statistics.median(raw):.2f}×", "—", None)

# 8. Peak RSS, the window at level 30 beside the empty window (same frames).
rg, re_ = [], []
for _ in range(runs):
    d = tmpdir()
    rg.append(peak_rss(two + [game, "--bench-frames", "120", "--data-dir", d], window_env))
    shutil.rmtree(d, ignore_errors=True)
    re_.append(peak_rss(two + [empty, "--frames", "150"], window_env))
ratio = statistics.median(rg) / statistics.median(re_)
mib = lambda v: f"{v:.0f} MiB"
row("peak RSS, window (level 30) vs empty window", spread(rg, mib), spread(re_, mib), f"{ratio:.2f}×", "≤ 1.5×",
    ratio <= 1.5)

# 9. The ad simulator, one job, 1,000 ten-minute sessions (fewer with --quick): wall time
# unpinned beside pinned to one core, and sessions a minute per core (pinned).
sessions = 100 if quick else 1000
def simulate(prefix):
    wall, _ = run(prefix + [game, "simulate-ads", "--sessions", str(sessions), "--jobs", "1"])
    return wall
pinned, free = [], []
for _ in range(max(1, min(runs, 3))):
    pinned.append(simulate(one))
    free.append(simulate([]))
s_fmt = lambda v: f"{v:.2f} s"
ratio = statistics.median(free) / statistics.median(pinned)
row(f"simulator, one job, {sessions} sessions: unpinned", spread(free, s_fmt), "pinned " + spread(pinned, s_fmt),
    f"{ratio:.2f}×", "≤ 1.25×", ratio <= 1.25)
per_minute = sessions * 60 / statistics.median(pinned)
row("  sessions a minute on one core (pinned)", f"{per_minute:,.0f}", "—", "—", "≥ 60,000", per_minute >= 60000)

print(f"Skyreach bench — {cores} cores, {runs} run(s) per figure, median (min–max); "
      f"window: offscreen llvmpipe, taskset -c {','.join(cpus[:2])}, LP_NUM_THREADS=2; headless: taskset -c {cpus[0]}")
print()
print("| measure | skyreach | baseline | ratio | goal | met |")
print("|---|---|---|---|---|---|")
for r in rows:
    print("| " + " | ".join(r) + " |")
PY
