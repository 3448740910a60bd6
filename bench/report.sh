#!/usr/bin/env bash
# Times the whole `QuenmarkInstaller --report` run on a generated catalog of 2,000 products against a
# generated Wine prefix with 2,000 uninstall entries, and on 4,000 against 4,000, in one hyperfine run.
# Usage: bench/report.sh [runs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
runs="${1:-20}"

cmake --preset bench >/dev/null
cmake --build --preset bench --target QuenmarkInstaller >/dev/null
program="$root/build/bench/src/QuenmarkInstaller"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data"

commands=()
for n in 2000 4000; do
  python3 bench/generate_catalog.py "$work/catalog-$n.json" --products "$n" --prefix "$work/prefix-$n" --installed "$n"
  echo "catalog of $n products: $(stat -c %s "$work/catalog-$n.json") bytes; system.reg: $(stat -c %s "$work/prefix-$n/system.reg") bytes"
  commands+=(-n "report, $n products / $n entries"
    "env QUENMARK_CATALOG=$work/catalog-$n.json WINEPREFIX=$work/prefix-$n XDG_DATA_HOME=$work/data $program --report")
done

# Every product must have been detected, or the run measured the wrong thing.
lines=$(env QUENMARK_CATALOG="$work/catalog-2000.json" WINEPREFIX="$work/prefix-2000" XDG_DATA_HOME="$work/data" \
  "$program" --report | grep -c -E '\[(up to date|update available)\]' || true)
echo "products shown as installed in the 2,000 run: $lines"

hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/report.json" "${commands[@]}"

jq -r '.results | "mean: \(.[0].mean*1000 | floor) ms for 2,000, \(.[1].mean*1000 | floor) ms for 4,000; growth \(.[1].mean / .[0].mean * 100 | floor / 100)x"' \
  "$work/report.json"
