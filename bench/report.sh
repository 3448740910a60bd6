#!/usr/bin/env bash
# First the start: `QuenmarkInstaller --report` on a 20-product catalog file next to a QtCore-only
# program (bench/Probe/CoreProbe). Then times the whole report on a generated catalog of 2,000
# products against a generated Wine prefix with 2,000 uninstall entries, and on 4,000 against 4,000,
# each read two ways: from a local file (QUENMARK_CATALOG) and downloaded from nginx on loopback, the
# road every user takes. Then compares peak memory with the body's size on a 5,000-product catalog
# (about 21 MiB), both ways. Every comparison interleaves its runs (bench/interleave.py). Reports;
# never fails on the figures.
#
#   bench/report.sh [runs]                  (default 20)
#
# Environment: REPORT_PROGRAM and REPORT_HTTP_PROGRAM time those binaries instead of this tree's
# (for a before/after comparison: the HTTP one must be built with QUENMARK_SITE_BASE set to
# http://127.0.0.1:$REPORT_HTTP_PORT/, and REPORT_HTTP_PORT given).
# Goals: the start within 1.2x of the QtCore-only program; over HTTP within 1.2x of the file at 2,000
# products; peak memory under 4x the body.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
runs="${1:-20}"

for tool in python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 2; }
done
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || { echo "missing nginx (scripts/install-deps.sh installs it)" >&2; exit 2; }

port_in_use() { python3 -c 'import socket,sys; s=socket.socket(); sys.exit(s.connect_ex(("127.0.0.1", int(sys.argv[1]))) != 0)' "$1"; }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

cmake --preset bench >/dev/null
cmake --build --preset bench --target QuenmarkInstaller CoreProbe >/dev/null
core_probe="$root/build/bench/bench/Probe/CoreProbe"
if [ -n "${REPORT_PROGRAM:-}" ]; then
  program="$REPORT_PROGRAM"
else
  program="$root/build/bench/src/App/QuenmarkInstaller"
fi

# The site base is fixed when the program is built, so the HTTP runs use a build of their own whose
# site is the loopback nginx. Its port is kept between runs (a new one means rebuilding).
if [ -n "${REPORT_HTTP_PROGRAM:-}" ]; then
  http_program="$REPORT_HTTP_PROGRAM"
  port="${REPORT_HTTP_PORT:?REPORT_HTTP_PORT names the port REPORT_HTTP_PROGRAM was built for}"
  port_in_use "$port" && { echo "port $port is taken" >&2; exit 2; }
else
  http_build="$root/build/bench-http"
  port=$(cat "$http_build/site-port" 2>/dev/null || true)
  if [ -z "$port" ] || port_in_use "$port"; then port=$(free_port); fi
  cmake --preset bench -B "$http_build" -DQUENMARK_SITE_BASE="http://127.0.0.1:$port/" >/dev/null
  echo "$port" >"$http_build/site-port"
  cmake --build "$http_build" --target QuenmarkInstaller >/dev/null
  http_program="$http_build/src/App/QuenmarkInstaller"
fi

work="$(mktemp -d)"
nginx_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/data" "$work/site"

# nginx serves $work/site/catalog.json, a link switched from one generated catalog to the next;
# plain bytes (no compression), so the figures are those of our own reading.
bash scripts/nginx-conf.sh "$work/nginx" "$port" "$work/site" --no-access-log --types 'application/json json;'
"$nginx" -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
for _ in $(seq 100); do port_in_use "$port" && break; sleep 0.1; done
port_in_use "$port" || { echo "nginx did not start:" >&2; cat "$work/nginx/error.log" >&2; exit 1; }

serve() { ln -sfn "$1" "$work/site/catalog.json"; }
file_run() { echo "env QUENMARK_CATALOG=$1 WINEPREFIX=$2 XDG_DATA_HOME=$work/data $program --report"; }
http_run() { echo "env -u QUENMARK_CATALOG WINEPREFIX=$2 XDG_DATA_HOME=$work/data $http_program --report"; }

# The start: a small catalog from a file, an empty prefix, next to a program that only loads QtCore.
python3 bench/generate_catalog.py "$work/catalog-20.json" --products 20 >/dev/null
mkdir -p "$work/prefix-20"
echo "== start: --report on 20 products next to a QtCore-only program (goal <= 1.2x)"
python3 bench/interleave.py --runs "$((runs * 2))" --warmup 3 \
  "QtCore-only program" "env QUENMARK_CATALOG=$work/catalog-20.json WINEPREFIX=$work/prefix-20 XDG_DATA_HOME=$work/data $core_probe" \
  "--report, 20 products" "$(file_run "$work/catalog-20.json" "$work/prefix-20")"
echo

for n in 2000 4000 5000; do
  python3 bench/generate_catalog.py "$work/catalog-$n.json" --products "$n" --prefix "$work/prefix-$n" --installed "$n"
  echo "catalog of $n products: $(stat -c %s "$work/catalog-$n.json") bytes; system.reg: $(stat -c %s "$work/prefix-$n/system.reg") bytes"
done

# Both roads must show every product as detected, or the run measured the wrong thing.
serve "$work/catalog-2000.json"
file_lines=$($(file_run "$work/catalog-2000.json" "$work/prefix-2000") | grep -c -E '\[(up to date|update available)\]' || true)
http_out=$($(http_run "$work/catalog-2000.json" "$work/prefix-2000"))
http_lines=$(grep -c -E '\[(up to date|update available)\]' <<<"$http_out" || true)
echo "products shown as installed in the 2,000 run: file $file_lines, HTTP $http_lines"
if grep -q '^(offline' <<<"$http_out"; then echo "the HTTP run did not reach nginx: $(head -n 1 <<<"$http_out")" >&2; exit 1; fi

for n in 2000 4000; do
  serve "$work/catalog-$n.json"
  echo
  echo "== the whole report, $n products (goal at 2,000: HTTP <= 1.2x the file)"
  python3 bench/interleave.py --runs "$runs" --warmup 3 \
    "file, $n products" "$(file_run "$work/catalog-$n.json" "$work/prefix-$n")" \
    "HTTP, $n products" "$(http_run "$work/catalog-$n.json" "$work/prefix-$n")"
done

serve "$work/catalog-5000.json"
size=$(stat -c %s "$work/catalog-5000.json")
echo
echo "== peak memory, 5,000 products (goal: under 4x the body)"
python3 bench/interleave.py --runs 5 --warmup 1 --memory --json "$work/peak.json" \
  "file, 5000 products" "$(file_run "$work/catalog-5000.json" "$work/prefix-5000")" \
  "HTTP, 5000 products" "$(http_run "$work/catalog-5000.json" "$work/prefix-5000")"

python3 - "$size" "$work/peak.json" <<'PY'
import json, sys
size = int(sys.argv[1])
peaks = {name.split(",")[0]: int(r["median_peak_kib"]) for name, r in json.load(open(sys.argv[2])).items()}
kib = size / 1024
print(f"peak memory, 5,000 products ({size / 1048576:.1f} MiB body): file {peaks['file']:,} KiB = {peaks['file'] / kib:.2f}x,"
      f" HTTP {peaks['HTTP']:,} KiB = {peaks['HTTP'] / kib:.2f}x the body (goal < 4x)")
PY
