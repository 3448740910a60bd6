#!/usr/bin/env bash
# The window's start, refresh and filter under Xvfb, measured in the real program (QuenmarkInstaller,
# its window module loaded as every start loads it) beside bench/Probe/WindowProbe, a bare Qt Quick
# Controls window of the same size built the same way (this preset, Release; Fusion; OpenGL on
# llvmpipe; warm shader cache). Runs alternate program and probe, the order turning every round;
# every figure is a median:
#   - process start to the first frame with cards (QUENMARK_WINDOW_BENCHMARK=0: the visible cards show
#     the first rows and a frame with them has been swapped), against the probe's first frame: the
#     headline, with its ratio;
#   - peak resident memory of both, each ending at that frame;
#   - a refresh until its cards are on screen, and a filter switch (plug-ins <-> standalone) until
#     its cards are on screen (QUENMARK_WINDOW_BENCHMARK=N, N of each, in one run of the program).
# 200 products, none installed, each with a cached picture of its own (distinct files, decoded one
# by one as the program would); PICTURES=6 shares the six packaged pictures among them instead.
# Usage: bench/window_start.sh [runs, default 10]. Reports; never fails on the figures.
# Environment: WINDOW_PROGRAM times that build of the program instead of this tree's (a before/after
# comparison; it must honour QUENMARK_WINDOW_BENCHMARK).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
runs="${1:-10}"
pictures_kind="${PICTURES:-distinct}"
build="$root/build/bench"
cmake --preset bench >/dev/null
cmake --build --preset bench --target QuenmarkInstaller WindowProbe >/dev/null
program="${WINDOW_PROGRAM:-$build/src/App/QuenmarkInstaller}"
probe="$build/bench/Probe/WindowProbe"

work="$(mktemp -d)"; pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>/dev/null & pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb XDG_CACHE_HOME="$work/cache"
unset QT_QUICK_CONTROLS_STYLE QUENMARK_WINDOW_BENCHMARK

python3 bench/generate_catalog.py "$work/catalog.json" --products 200 >/dev/null
mkdir -p "$work/data/Quenmark/Installer/Screenshots" "$work/prefix" "$work/home"
# Distinct files: each packaged picture with the product's id in a text chunk of its own, so no two
# files are the same bytes and each is decoded and kept by itself.
python3 - "$work/catalog.json" "$work/data/Quenmark/Installer/Screenshots" "$pictures_kind" "$root"/src/Assets/products/*.png <<'PY'
import json, struct, sys, zlib
catalog, folder, kind, pictures = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
sources = [open(p, "rb").read() for p in pictures if not p.endswith("_fallback.png")]
for i, product in enumerate(json.load(open(catalog))["products"]):
    data = sources[i % len(sources)]
    if kind == "distinct":
        text = b"Comment\0" + product.encode()
        chunk = struct.pack(">I", len(text)) + b"tEXt" + text + struct.pack(">I", zlib.crc32(b"tEXt" + text))
        end = data.rindex(b"IEND") - 4
        data = data[:end] + chunk + data[end:]
    open(f"{folder}/{product}.png", "wb").write(data)
PY
export QUENMARK_CATALOG="$work/catalog.json" XDG_DATA_HOME="$work/data" WINEPREFIX="$work/prefix" HOME="$work/home"

python3 - "$runs" "$program" "$probe" "$pictures_kind" <<'PY'
import os, re, statistics, subprocess, sys, time
runs, program, probe, kind = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]

def start(command, env_extra):
    """Process start to the frame the command prints (epoch_us), and its peak memory."""
    env = dict(os.environ, **env_extra)
    t0 = time.time()
    p = subprocess.Popen([command], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    out = p.stdout.read().decode()
    _, status, usage = os.wait4(p.pid, 0)
    m = re.search(r"(?:FIRST|CARDS)_FRAME epoch_us=(\d+)", out)
    if not m or os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"no frame from {command}: {out!r}")
    return int(m.group(1)) / 1000.0 - t0 * 1000.0, usage.ru_maxrss

ours = ("QuenmarkInstaller, first frame with cards", program, {"QUENMARK_WINDOW_BENCHMARK": "0"})
reference = ("probe (bare Controls window), first frame", probe, {})
for name, command, env in (ours, reference, ours, reference):  # warm the shader and font caches
    start(command, env)
times = {ours[0]: [], reference[0]: []}
peaks = {ours[0]: [], reference[0]: []}
for i in range(runs):
    for name, command, env in ((ours, reference) if i % 2 == 0 else (reference, ours)):
        ms, kib = start(command, env)
        times[name].append(ms)
        peaks[name].append(kib)
print(f"200 products, {'a distinct picture each' if kind == 'distinct' else kind + ' pictures shared'}; "
      f"{runs} alternating runs each, medians, from process start")
for name in times:
    t = times[name]
    print(f"  {name:<44} {statistics.median(t):7.0f} ms (min {min(t):.0f}, max {max(t):.0f})"
          f"   peak {statistics.median(peaks[name]) / 1024:.0f} MiB")
ratio = statistics.median(times[ours[0]]) / statistics.median(times[reference[0]])
extra = (statistics.median(peaks[ours[0]]) - statistics.median(peaks[reference[0]])) / 1024
print(f"  start: {ratio:.2f}x the probe (goal <= 1.3x); memory: probe + {extra:.0f} MiB (goal <= + 20 MiB)")
PY

echo "refresh and filter switch until the new cards are on screen (goals: < 50 ms, < 17 ms):"
QUENMARK_WINDOW_BENCHMARK=20 "$program" 2>/dev/null | grep -E "REFRESH_MS|FILTER_MS" | sed 's/^/  /'
