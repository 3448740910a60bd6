#!/usr/bin/env bash
# Times reading a 5,000-product catalog with our reader (bench/CatalogReadTool) against jq, and
# compares their peak memory with the file's size. Reports; never fails on the figures.
#
#   bench/catalog_read.sh [PRODUCTS]        (default 5000)
#
# Environment: BENCH_BUILD_DIR builds there instead of the preset's own folder (build/bench).
# Goals: at least 3x faster than `jq -c .`; peak memory under 4x the file's size.
set -euo pipefail

products="${1:-5000}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

for tool in hyperfine jq python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 2; }
done

if [ -n "${BENCH_BUILD_DIR:-}" ]; then
  build="$BENCH_BUILD_DIR"
  cmake --preset bench -B "$build" >/dev/null
  cmake --build "$build" --target CatalogReadTool
else
  build="$root/build/bench"
  cmake --preset bench >/dev/null
  cmake --build --preset bench
fi
reader="$build/bench/CatalogReadTool"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
catalog="$work/catalog.json"
empty="$work/empty.json"
python3 bench/generate_catalog.py "$catalog" --products "$products"
printf '{}' >"$empty"
"$reader" "$catalog" >/dev/null # a readable catalog, or stop here

# Peak resident memory in KiB: the smallest of three runs (the least disturbed one).
peak_kib() {
  local best=""
  for _ in 1 2 3; do
    local kib
    /usr/bin/time -o "$work/rss" -f '%M' "$@" >/dev/null 2>&1
    kib=$(tail -n 1 "$work/rss")
    if [ -z "$best" ] || [ "$kib" -lt "$best" ]; then best="$kib"; fi
  done
  echo "$best"
}

hyperfine --warmup 3 --runs 10 --export-json "$work/times.json" \
  -n "ours" "'$reader' '$catalog'" \
  -n "jq" "jq -c . '$catalog' >/dev/null"

ours_kib=$(peak_kib "$reader" "$catalog")
base_kib=$(peak_kib "$reader" "$empty")
jq_kib=$(peak_kib jq -c . "$catalog")
size=$(stat -c %s "$catalog")

python3 - "$work/times.json" "$size" "$ours_kib" "$base_kib" "$jq_kib" "$products" <<'PY'
import json, sys
times, size, ours, base, jq, products = sys.argv[1], int(sys.argv[2]), *map(int, sys.argv[3:7])
means = {r["command"]: r["mean"] for r in json.load(open(times))["results"]}
size_kib = size / 1024
print()
print(f"catalog: {products} products, {size:,} bytes ({size / 1048576:.1f} MiB)")
print(f"time:    ours {means['ours'] * 1000:.0f} ms, jq {means['jq'] * 1000:.0f} ms"
      f" -> ours is {means['jq'] / means['ours']:.1f}x faster (goal >= 3x)")
print(f"memory:  ours {ours:,} KiB peak = {ours / size_kib:.2f}x the file (goal < 4x);"
      f" above the empty-catalog baseline of {base:,} KiB: {ours - base:,} KiB = {(ours - base) / size_kib:.2f}x")
print(f"         jq {jq:,} KiB peak = {jq / size_kib:.2f}x the file")
PY
