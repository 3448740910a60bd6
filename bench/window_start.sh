#!/usr/bin/env bash
# The window's start and refresh under Xvfb, beside the small Qt Quick Controls window of
# ../shared/gui-testing (the probe) built and run the same way (Release, Fusion, OpenGL on llvmpipe,
# warm shader cache), alternating, N runs each:
#   - process start to first frame: hyperfine over `--quit-after-first-frame` of the probe and
#     WindowStartTool (which quits after its first frame with cards), and each one's own
#     main-to-first-frame figure;
#   - a refresh of 200 cards: rows replaced, then the next frame (median of 20);
#   - peak resident memory with 200 products and a cached picture for each.
# Usage: bench/window_start.sh [runs, default 10] [probe source, default /work/shared/gui-testing]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-10}"
probe_src="${2:-$root/../shared/gui-testing}"
[ -d "$probe_src" ] || probe_src=/work/shared/gui-testing
build="$root/build/bench"
cmake --preset bench >/dev/null
cmake --build --preset bench --target WindowStartTool >/dev/null
cmake -S "$probe_src" -B "$build/probe" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/probe" --target probe >/dev/null
tool="$build/bench/Window/WindowStartTool"
probe="$build/probe/probe"

work="$(mktemp -d)"; pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>/dev/null & pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb XDG_CACHE_HOME="$work/cache"
unset QT_QUICK_CONTROLS_STYLE

# 200 products, none installed, each with a cached picture of its own (distinct files, decoded
# one by one as the program would).
python3 "$root/bench/generate_catalog.py" "$work/catalog.json" --products 200 >/dev/null
mkdir -p "$work/data/Quenmark/Installer/Screenshots" "$work/prefix" "$work/home"
pictures=("$root"/src/Assets/products/*.png)
i=0
for id in $(python3 -c "import json,sys; print(' '.join(json.load(open(sys.argv[1]))['products']))" "$work/catalog.json"); do
  cp "${pictures[$((i % ${#pictures[@]}))]}" "$work/data/Quenmark/Installer/Screenshots/$id.png"
  i=$((i + 1))
done
export QUENMARK_CATALOG="$work/catalog.json" XDG_DATA_HOME="$work/data" WINEPREFIX="$work/prefix" HOME="$work/home"

# Warm the shader and font caches once each.
"$probe" --quit-after-first-frame >/dev/null 2>&1 || true
"$tool" >/dev/null 2>&1 || true

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
: >"$work/probe.ms"; : >"$work/tool.ms"; : >"$work/cards.ms"
for _ in $(seq "$runs"); do
  "$probe" --quit-after-first-frame 2>/dev/null | sed -n 's/.*since_main_ms=\([0-9]*\).*/\1/p' >>"$work/probe.ms"
  out="$("$tool" 2>/dev/null)"
  sed -n 's/^FIRST_FRAME since_main_ms=\([0-9]*\).*/\1/p' <<<"$out" >>"$work/tool.ms"
  sed -n 's/^CARDS_FRAME since_main_ms=\([0-9]*\).*/\1/p' <<<"$out" >>"$work/cards.ms"
done
echo "main to first frame, median of $runs (ms): probe $(median <"$work/probe.ms"), QuenmarkInstaller $(median <"$work/tool.ms") (with 200 cards: $(median <"$work/cards.ms"))"

if command -v hyperfine >/dev/null; then
  hyperfine -N -w 2 -r "$runs" -n "probe (small Controls window)" "$probe --quit-after-first-frame" \
            -n "QuenmarkInstaller window, 200 products, first frame with cards" "$tool" 2>/dev/null |
    grep -E "Time|±|faster|probe|Quenmark" || true
fi

"$tool" --refreshes 20 2>/dev/null | grep -E "REFRESH_MS|PEAK_RSS_KB"
