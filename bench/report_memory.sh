#!/usr/bin/env bash
# Peak memory (/usr/bin/time -v) of `QuenmarkInstaller --report` over two outsized inputs: a Wine
# prefix whose system.reg holds one key nested LEVELS deep (30,000 by default: 90 KB of text), and
# a generated catalog file of just under 32 MiB given through QUENMARK_CATALOG. Also checks that the
# deep key costs nothing in the output: the report over that prefix must equal the one without it.
# Reports; never fails on the figures.
#
#   bench/report_memory.sh [PROGRAM]      (default: the bench preset's build of QuenmarkInstaller)
#
# Environment: LEVELS (default 30000), CATALOG_PRODUCTS (default 7600, about 31.4 MiB).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
levels="${LEVELS:-30000}"
products="${CATALOG_PRODUCTS:-7600}"

for tool in python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 2; }
done

if [ $# -ge 1 ]; then
  program="$1"
else
  cmake --preset bench >/dev/null
  cmake --build --preset bench --target QuenmarkInstaller >/dev/null
  program="$root/build/bench/src/App/QuenmarkInstaller"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data" "$work/empty"
fixtures="$root/tests/Fixtures/report"

# The report fixture's prefix, once as it is and once with the deep key added to system.reg.
cp -r "$fixtures/prefix" "$work/plain"
cp -r "$fixtures/prefix" "$work/deep"
python3 - "$work/deep/system.reg" "$levels" <<'PY'
import sys
path, levels = sys.argv[1], int(sys.argv[2])
with open(path, "a", encoding="utf-8", newline="\n") as f:
    f.write("\n[" + "\\\\".join(["a"] * levels) + "] 1765960000\n\"Value\"=\"at the bottom\"\n")
PY
python3 bench/generate_catalog.py "$work/catalog.json" --products "$products"

# run NAME CATALOG PREFIX: prints the peak resident memory and the time of one report run.
run() {
  local name="$1" catalog="$2" prefix="$3"
  local code=0
  env QUENMARK_CATALOG="$catalog" WINEPREFIX="$prefix" XDG_DATA_HOME="$work/data" \
    /usr/bin/time -v -o "$work/time.txt" "$program" --report >"$work/$name.out" 2>"$work/$name.err" || code=$?
  if [ "$code" -ne 0 ]; then
    echo "!! $name: exit code $code: $(head -c 300 "$work/$name.err")"
  fi
  local kib seconds
  kib=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$work/time.txt")
  seconds=$(sed -n 's/^\s*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
  printf '%-44s peak %10s KiB  wall %s\n' "$name" "$kib" "$seconds"
}

echo "program: $program"
echo "system.reg with the deep key: $(stat -c %s "$work/deep/system.reg") bytes ($levels levels)"
echo "catalog: $(stat -c %s "$work/catalog.json") bytes ($products products)"
run "report, fixture prefix" "$fixtures/catalog.json" "$work/plain"
run "report, fixture prefix + $levels-level key" "$fixtures/catalog.json" "$work/deep"
run "report, 32 MiB catalog, empty prefix" "$work/catalog.json" "$work/empty"
if cmp -s "$work/report, fixture prefix.out" "$work/report, fixture prefix + $levels-level key.out"; then
  echo "the deep key left the report unchanged"
else
  echo "!! the report over the deep key differs from the one without it"
fi
